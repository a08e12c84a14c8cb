// The player's files: where they live, how they are read and written, and the two documents
// kept there (settings, progress): round trips, broken files, run-only overrides.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/platform/PlayerFiles.h"
#include "engine/platform/Progress.h"
#include "engine/platform/Settings.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// Makes the parent folders first, because an ofstream does not create them. Binary mode keeps the
// bytes exactly as given, and the temporary stream closes at the end of the statement, so the text
// is on disk before the next line reads it.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Stands in for getenv: a name that is absent gives null, while a name set to "" gives an empty
// string, and the cases below depend on that difference. The map is moved into the lambda, so the
// pointers it hands out stay valid for as long as that lambda lives.
engine::EnvironmentLookup Environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        const auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

TEST(PlayerFolders, OverrideThenXdgThenHomeThenNone) {
    // One row: the flag and variables that go in, and the two folders that must come out. Two
    // empty strings as the result mean the player has no folder at all.
    struct Case {
        const char* what;
        std::string flag;
        std::map<std::string, std::string> env;
        std::string data, cache;
    };
    // An override puts the cache inside itself: "/v" gives "/v/cache". Without one, data and cache
    // are resolved apart, each with "horde" added to its XDG folder, or to .local/share and .cache
    // under HOME when that XDG folder is unset, empty or relative.
    const Case cases[] = {
        {"the flag wins over everything",
         "/srv/run",
         {{"HORDE_DATA_DIR", "/v"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
         "/srv/run",
         "/srv/run/cache"},
        {"then the variable", "", {{"HORDE_DATA_DIR", "/v"}, {"XDG_DATA_HOME", "/x"}}, "/v", "/v/cache"},
        {"an empty variable is no override",
         "",
         {{"HORDE_DATA_DIR", ""}, {"HOME", "/h"}},
         "/h/.local/share/horde",
         "/h/.cache/horde"},
        {"XDG folders when absolute",
         "",
         {{"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/h"}},
         "/x/data/horde",
         "/x/cache/horde"},
        {"a relative XDG folder is ignored",
         "",
         {{"XDG_DATA_HOME", "rel"}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/share/horde",
         "/h/.cache/horde"},
        {"no HOME and no XDG: none", "", {}, "", ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the checks below sit on the same lines for
        // every row.
        SCOPED_TRACE(c.what);
        const engine::PlayerFolders folders = engine::ResolvePlayerFolders(c.flag, Environment(c.env));
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.cache, c.cache);
    }
    // Runs that must not touch the player's folders take the override alone.
    EXPECT_EQ(engine::OverrideFolders("", Environment({{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}})).data, "");
    EXPECT_EQ(engine::OverrideFolders("", Environment({{"HORDE_DATA_DIR", "/v"}})).data, "/v");
    // A relative override is turned into a full path, so a later change of working directory
    // cannot make the same folder name point somewhere else.
    EXPECT_TRUE(fs::path(engine::FoldersAt("relative/dir").data).is_absolute());
}

TEST(PlayerFiles, WritesMakeAPrivateFolderAndReadBackWhole) {
    test::TempDir dir("files");
    // Neither "deep" nor "er" exists yet. The read must answer Missing rather than Failed, and the
    // first write has to create both levels.
    engine::PlayerFiles files(engine::FoldersAt((dir / "deep/er").string()));
    std::string bytes, error;
    EXPECT_EQ(files.ReadData("settings.json", bytes, error), engine::FileRead::Missing) << "nothing yet";
    int written = 0;
    // Counts completed writes. Data and cache writes both report here, so one of each gives 2, and
    // the count is checked before the refused names further down.
    files.SetAfterWrite([&] { ++written; });
    ASSERT_EQ(files.WriteData("settings.json", "{\"a\": 1}", error), engine::FileWrite::Written) << error;
    ASSERT_EQ(files.WriteCache("mesh.bin", "xyz", error), engine::FileWrite::Written) << error;
    EXPECT_EQ(written, 2);
    ASSERT_EQ(files.ReadData("settings.json", bytes, error), engine::FileRead::Read) << error;
    EXPECT_EQ(bytes, "{\"a\": 1}");
    EXPECT_EQ(ReadFile(files.CachePath("mesh.bin")), "xyz");
    struct stat info {};
    ASSERT_EQ(::stat(files.Folders().data.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 lets the owner list,
    // enter and change the folder, with nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a folder the game makes is the owner's alone";

    // Only plain names: nothing reaches outside the folder.
    for (const char* name : {"../escape", "a/b", ".hidden", "", "with space"}) {
        SCOPED_TRACE(name);
        // A bad name is Failed in both directions, not Missing, so a caller cannot take it for a
        // file that has yet to be written.
        EXPECT_EQ(files.WriteData(name, "x", error), engine::FileWrite::Failed);
        EXPECT_EQ(files.ReadData(name, bytes, error), engine::FileRead::Failed);
    }
    // From "deep/er", the name "../escape" would land here, so this is the place to look for a
    // write that got out.
    EXPECT_FALSE(fs::exists(dir / "deep/escape"));

    // A folder where the file should be is there but unusable.
    fs::create_directories(dir / "deep/er/progress.json");
    // Failed, not Missing: a caller can tell an unusable file from a first run. The message must
    // carry the file name, as it is what ends up in front of the reader.
    EXPECT_EQ(files.ReadData("progress.json", bytes, error), engine::FileRead::Failed);
    EXPECT_NE(error.find("progress.json"), std::string::npos) << error;
}

TEST(PlayerFiles, WithNoFolderNothingIsReadOrKept) {
    // Built without folders, as when no HOME can be found. Reads then look like a first run, and
    // writes answer NotKept, which is separate from Failed because nothing went wrong.
    engine::PlayerFiles files;
    std::string bytes, error;
    EXPECT_EQ(files.ReadData("settings.json", bytes, error), engine::FileRead::Missing);
    EXPECT_EQ(files.WriteData("settings.json", "x", error), engine::FileWrite::NotKept);
    EXPECT_EQ(files.WriteCache("mesh.bin", "x", error), engine::FileWrite::NotKept);
    EXPECT_EQ(files.CachePath("mesh.bin"), "");
}

// One run of the game over a given folder. Building a second fixture on the same TempDir acts as a
// restart: the files carry over, while the log, and so the warning count, starts from zero. Echo
// is off because several tests provoke warnings on purpose.
struct SettingsFixture {
    explicit SettingsFixture(const test::TempDir& dir) : files(engine::FoldersAt(dir.Path().string())) {
        log.echoToStderr = false;
    }
    engine::Log log;
    engine::PlayerFiles files;
};

// Looks up a setting that must exist, since the result is dereferenced. The check is EXPECT rather
// than ASSERT because ASSERT returns without a value, which a function returning a reference
// cannot do.
const engine::SettingInfo& Key(const char* key) {
    const engine::SettingInfo* s = engine::FindSetting(key);
    EXPECT_TRUE(s) << key;
    return *s;
}

TEST(Settings, RoundTripKeepsEveryValueAndUnknownKeys) {
    test::TempDir dir("settings");
    Write(dir / "settings.json", R"({"version": 1, "fromANewerBuild": {"x": [1, 2.5, "y"]}, "masterVolume": 0.5})");
    {
        // The first run ends with this block, so whatever the second one sees must have come
        // through the file.
        SettingsFixture f(dir);
        engine::Settings settings(f.files, f.log);
        settings.Load();
        EXPECT_FLOAT_EQ(settings.Values().masterVolume, 0.5f);
        // Set takes a float for every kind of setting: 1 turns a switch on, and a choice is given
        // by its index, so crosshairColour 3 reads back as Cyan and renderScale 3 as Scale15.
        settings.Set(Key("lookSensitivity"), 2.5f);
        settings.Set(Key("invertLook"), 1.0f);
        settings.Set(Key("crosshairColour"), 3.0f);
        settings.Set(Key("palette"), 1.0f);
        settings.Set(Key("hudScale"), 9.0f);  // clamped to its range
        settings.Set(Key("leftHanded"), 1.0f);
        settings.Set(Key("graphicsQuality"), 2.0f);
        settings.Set(Key("renderScale"), 3.0f);
        std::string error;
        ASSERT_TRUE(settings.Save(error)) << error;
        EXPECT_FALSE(settings.Unsaved());
        // Clamping in Set is silent. An out-of-range number found in the file does warn, as the
        // broken file cases show.
        EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 0);
    }
    SettingsFixture f(dir);
    engine::Settings again(f.files, f.log);
    again.Load();
    const engine::PlayerSettings& v = again.Values();
    EXPECT_FLOAT_EQ(v.lookSensitivity, 2.5f);
    EXPECT_TRUE(v.invertLook);
    EXPECT_FLOAT_EQ(v.masterVolume, 0.5f);
    EXPECT_EQ(v.crosshairColour, engine::CrosshairColour::Cyan);
    EXPECT_EQ(v.palette, engine::Palette::ColourBlind);
    EXPECT_FLOAT_EQ(v.hudScale, engine::kMaxHudScale);
    EXPECT_TRUE(v.leftHanded);
    EXPECT_EQ(v.graphicsQuality, engine::GraphicsQuality::High);
    EXPECT_EQ(v.renderScale, engine::RenderScale::Scale15);
    EXPECT_FLOAT_EQ(v.RenderScaleCap(), 1.5f);
    EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 0);
    const std::string text = ReadFile(dir / "settings.json");
    // Choices are stored by name, not by index, so the text in a player's file keeps its meaning
    // if the order of the choices changes.
    EXPECT_NE(text.find("\"crosshairColour\": \"cyan\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"palette\": \"colour-blind\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"graphicsQuality\": \"high\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"renderScale\": \"1.5\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fromANewerBuild\""), std::string::npos) << "kept for the build that wrote it:\n" << text;
    // Finding the key in the text is not enough. Parsing shows that the nested value came through
    // whole, with its three items and the fraction 2.5 still in second place.
    const engine::JsonParseResult parsed = engine::ParseJson(text);
    ASSERT_TRUE(parsed.ok);
    const engine::JsonValue* kept = parsed.value.Find("fromANewerBuild");
    ASSERT_TRUE(kept && kept->Find("x") && kept->Find("x")->items.size() == 3);
    EXPECT_DOUBLE_EQ(kept->Find("x")->items[1].number, 2.5);
}

TEST(Settings, ABrokenFileWarnsOnceAndGivesDefaultsForWhatItCannotUse) {
    struct Case {
        const char* what;
        std::string text;  // what the file holds; empty: a folder in its place
        float master;      // masterVolume read
        bool unusable;     // the whole file: moved aside on the next save
    };
    // The first three rows lose the whole file, so masterVolume falls back to its default of 1.
    // The last three lose just the bad values and keep the 0.5 beside them.
    const Case cases[] = {
        {"not JSON", "{\"masterVolume\": 0.5,", 1.0f, true},
        {"not an object", "[0.5]", 1.0f, true},
        {"unreadable (a folder)", "", 1.0f, true},
        {"a value of the wrong kind", R"({"masterVolume": 0.5, "invertLook": "yes", "palette": "pink"})", 0.5f, false},
        {"a number out of range", R"({"masterVolume": 0.5, "hudScale": 40})", 0.5f, false},
        {"a bad version", R"({"version": "one", "masterVolume": 0.5})", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir("settings");
        // A folder with the file's name is something that exists but cannot be read as a file.
        if (c.text.empty()) fs::create_directories(dir / "settings.json");
        else Write(dir / "settings.json", c.text);
        SettingsFixture f(dir);
        engine::Settings settings(f.files, f.log);
        settings.Load();
        // One warning per file, not per value: the row with both a bad invertLook and a bad
        // palette still counts 1.
        EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 1);
        EXPECT_TRUE(f.log.Contains(engine::LogLevel::Warning, "settings.json")) << "the warning names the file";
        EXPECT_FLOAT_EQ(settings.Values().masterVolume, c.master);
        EXPECT_FALSE(settings.Values().invertLook);
        // The 40 in the file gives the default of 1, not the top of the range, unlike Set, which
        // clamps.
        EXPECT_FLOAT_EQ(settings.Values().hudScale, 1.0f);
        EXPECT_EQ(settings.Values().palette, engine::Palette::Standard);

        // The next save replaces it; a file that could not be read at all is kept aside first.
        settings.Set(Key("effectsVolume"), 0.25f);
        std::string error;
        ASSERT_TRUE(settings.Save(error)) << error;
        EXPECT_EQ(fs::exists(dir / "settings.json.bad"), c.unusable);
        // The folder row has no text to compare, so there the existence of the .bad entry is the
        // whole check.
        if (c.unusable && !c.text.empty()) {
            EXPECT_EQ(ReadFile(dir / "settings.json.bad"), c.text);
        }
        engine::Settings again(f.files, f.log);
        again.Load();
        EXPECT_FLOAT_EQ(again.Values().effectsVolume, 0.25f);
        EXPECT_FLOAT_EQ(again.Values().masterVolume, c.master);
        // Both Settings share this log, so a count still at 1 means the second load added nothing.
        EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 1) << "the new file reads clean";
    }
}

TEST(Settings, MissingFileGivesDefaultsSilently) {
    test::TempDir dir("settings");
    SettingsFixture f(dir);
    engine::Settings settings(f.files, f.log);
    settings.Load();
    // No entry of any level, not just no warning: a first run is normal.
    EXPECT_EQ(f.log.Entries().size(), 0u);
    EXPECT_FLOAT_EQ(settings.Values().lookSensitivity, 1.0f);
    std::string error;
    // Save succeeds without writing when there is nothing to save, so true does not prove that a
    // file exists.
    EXPECT_TRUE(settings.Save(error));
    EXPECT_FALSE(fs::exists(dir / "settings.json")) << "nothing changed, nothing written";
}

TEST(Settings, RunOverridesAreUsedButNeverWritten) {
    test::TempDir dir("settings");
    Write(dir / "settings.json", R"({"version": 1, "lookSensitivity": 1.5})");
    SettingsFixture f(dir);
    engine::Settings settings(f.files, f.log);
    // Overrides go by name and answer false for an unknown one, where Set works on a SettingInfo
    // already looked up.
    ASSERT_TRUE(settings.OverrideForRun("lookSensitivity", 3.0f));
    ASSERT_TRUE(settings.OverrideForRun("invertLook", 1.0f));
    EXPECT_FALSE(settings.OverrideForRun("noSuchSetting", 1.0f));
    settings.Load();  // overrides set before the file is read stay on top
    EXPECT_FLOAT_EQ(settings.Values().lookSensitivity, 3.0f);
    // Values() is what the run uses, with overrides on top; Stored() is what the file holds and
    // what Save writes. Mixing them up would make a one-run override permanent.
    EXPECT_FLOAT_EQ(settings.Stored().lookSensitivity, 1.5f);
    EXPECT_TRUE(settings.Overridden(Key("lookSensitivity")));

    settings.Set(Key("masterVolume"), 0.5f);  // the player saves another setting
    std::string error;
    ASSERT_TRUE(settings.Save(error)) << error;
    const std::string text = ReadFile(dir / "settings.json");
    EXPECT_NE(text.find("\"lookSensitivity\": 1.5"), std::string::npos) << text;
    // invertLook is true for this run and was not in the file at all, yet the stored default is
    // what gets written.
    EXPECT_NE(text.find("\"invertLook\": false"), std::string::npos) << text;

    // Setting the overridden one itself is the player's choice: it ends the override.
    settings.Set(Key("lookSensitivity"), 2.0f);
    // Setting one key ends the override of that key alone; invertLook stays overridden.
    EXPECT_FALSE(settings.Overridden(Key("lookSensitivity")));
    EXPECT_TRUE(settings.Overridden(Key("invertLook")));
    ASSERT_TRUE(settings.Save(error)) << error;
    EXPECT_NE(ReadFile(dir / "settings.json").find("\"lookSensitivity\": 2.0"), std::string::npos);
}

TEST(Settings, PaletteColoursTellFullFromEmptyAndCrosshairColoursDiffer) {
    engine::PlayerSettings s;
    for (const engine::Palette p : {engine::Palette::Standard, engine::Palette::ColourBlind}) {
        s.palette = p;
        const engine::Vec4 full = s.HealthBarRgba(1.0f), empty = s.HealthBarRgba(0.0f);
        // Converting to Vec3 drops alpha, so the distance is between the colours themselves.
        EXPECT_GT(glm::length(engine::Vec3(full) - engine::Vec3(empty)), 0.5f);
        // A health fraction that is not a number must draw as empty instead of spreading into the
        // colour.
        EXPECT_EQ(s.HealthBarRgba(std::nanf("")), empty);
    }
    s.palette = engine::Palette::ColourBlind;
    EXPECT_LT(s.HealthBarRgba(1.0f).y, 0.6f) << "no green in the safe palette";
    EXPECT_NE(s.DamageRgba(), engine::PlayerSettings{}.DamageRgba());
    const engine::SettingInfo& crosshair = Key("crosshairColour");
    // Compares each choice with the one before it, 0 with 1, then 1 with 2, up to the maximum.
    // Both sides start from fresh settings, so the crosshair colour is the one thing that differs.
    for (float i = 1.0f; i <= crosshair.maximum; ++i) {
        engine::PlayerSettings a, b;
        crosshair.set(a, i - 1.0f);
        crosshair.set(b, i);
        EXPECT_NE(a.CrosshairRgba(), b.CrosshairRgba()) << crosshair.Label(i);
    }
}

TEST(Progress, KeepsTheBestLevelPerArena) {
    test::TempDir dir("progress");
    SettingsFixture f(dir);
    {
        // No load or save is called here: the second Progress below finds the levels, so
        // RecordLevel itself writes the file.
        engine::Progress progress(f.files, f.log);
        EXPECT_EQ(progress.BestLevel("Map2"), 0);
        // True means a new best. After 4, both 3 and another 4 give false, so equalling the best
        // does not count as beating it.
        EXPECT_TRUE(progress.RecordLevel("Map2", 4));
        EXPECT_FALSE(progress.RecordLevel("Map2", 3)) << "a worse run keeps the best";
        EXPECT_FALSE(progress.RecordLevel("Map2", 4));
        EXPECT_TRUE(progress.RecordLevel("Map1", 2));
        EXPECT_EQ(progress.BestLevel("Map2"), 4);
    }
    engine::Progress again(f.files, f.log);
    EXPECT_EQ(again.BestLevel("Map2"), 4);
    EXPECT_EQ(again.BestLevel("Map1"), 2);
    EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 0);
}

TEST(Progress, ABrokenFileWarnsOnceAndIsKeptAsideWhenANewBestIsWritten) {
    test::TempDir dir("progress");
    // The outer closing brace is missing, so the 9 inside must not be used even though it can be
    // read by eye.
    Write(dir / "progress.json", "{\"bestLevel\": {\"Map2\": 9}");  // cut short
    SettingsFixture f(dir);
    engine::Progress progress(f.files, f.log);
    EXPECT_EQ(progress.BestLevel("Map2"), 0);
    EXPECT_EQ(progress.BestLevel("Map1"), 0);
    // Two arenas were asked for, yet there is one warning, so asking again does not report the
    // same file again.
    EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(progress.RecordLevel("Map1", 3));
    // The old bytes are moved aside before the new file takes their place, so the player's earlier
    // record can still be recovered by hand.
    EXPECT_EQ(ReadFile(dir / "progress.json.bad"), "{\"bestLevel\": {\"Map2\": 9}");
    engine::Progress again(f.files, f.log);
    EXPECT_EQ(again.BestLevel("Map1"), 3);

    // One bad entry costs only itself.
    Write(dir / "progress.json", R"({"version": 1, "bestLevel": {"Map1": 5, "Map2": -2, "Demo": "x"}, "later": true})");
    engine::Progress partly(f.files, f.log);
    EXPECT_EQ(partly.BestLevel("Map1"), 5);
    EXPECT_EQ(partly.BestLevel("Map2"), 0);
    // One warning from the cut-short file and one from this one, although it has two bad entries,
    // -2 and "x".
    EXPECT_EQ(f.log.Count(engine::LogLevel::Warning), 2);
    // The rejected -2 counts as 0, so level 1 is a new best. Writing it must also carry over the
    // unknown "later" key.
    EXPECT_TRUE(partly.RecordLevel("Map2", 1));
    EXPECT_NE(ReadFile(dir / "progress.json").find("\"later\": true"), std::string::npos);
}

}  // namespace
