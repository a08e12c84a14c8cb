// The built `horde` run with arguments: what it refuses, what it says, and what it leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GoldenHash.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using test::ReadFile;

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the game in `dir` (relative paths land there), its output captured and `input` on its
// standard input, under a time limit so that a hang fails instead of waiting. Its HOME is
// dir/home and no other folder is named for the player's files (unless `dataDirVariable` sets
// HORDE_DATA_DIR), so a run that wrote to the player's folders would show in the listing.
Outcome Horde(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& input = "",
              const std::string& dataDirVariable = "", const std::string& executable = HORDE_EXECUTABLE) {
    std::ofstream(dir / ".in", std::ios::binary) << input;
    std::string command = "cd " + Quoted(dir.Path().string()) +
                          " && env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u HORDE_DATA_DIR HOME=" +
                          Quoted((dir / "home").string()) +
                          (dataDirVariable.empty() ? "" : " HORDE_DATA_DIR=" + Quoted(dataDirVariable)) +
                          " timeout 60 " + Quoted(executable);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " <.in >.out 2>.err";
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(dir / ".out");
    run.err = ReadFile(dir / ".err");
    for (const char* name : {".in", ".out", ".err"}) fs::remove(dir / name);
    return run;
}

// A private copy of the shipped assets, to change without touching the source tree's.
fs::path CopyOfAssets(const fs::path& folder) {
    fs::create_directories(folder.parent_path());
    fs::copy(HORDE_ASSETS_DIR, folder, fs::copy_options::recursive);
    return folder;
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CommandLine, BadValuesAreRefusedWithOneMessageAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;  // the first line on stderr
    };
    const Case cases[] = {
        {{"--seconds", "nan"}, "horde: --seconds: 'nan' is not a number from 0 to 1000000"},
        {{"--seconds", "inf"}, "horde: --seconds: 'inf' is not a number from 0 to 1000000"},
        {{"--seconds", "-1"}, "horde: --seconds: '-1' is not a number from 0 to 1000000"},
        {{"--seconds", "2e6"}, "horde: --seconds: '2e6' is not a number from 0 to 1000000"},
        {{"--seed", "-1"}, "horde: --seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"},
         "horde: --seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "99999999999999999999"},
         "horde: --seed: '99999999999999999999' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "1.5"}, "horde: --seed: '1.5' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "+3"}, "horde: --seed: '+3' is not a whole number from 0 to 18446744073709551615"},
        {{"--soak", "nan"}, "horde: --soak: 'nan' is not a number from 0 to 100000"},
        {{"--scene", "Nowhere"}, "horde: no scene named 'Nowhere' in "},
        {{"--data-dir", ""}, "horde: --data-dir: give a folder"},
        {{"--data-dir", "/dev/null"}, "horde: --data-dir: '/dev/null' is not a folder"},
    };
    test::TempDir dir("cli");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome run = Horde(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "nothing ran";
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')).rfind(c.message, 0), 0u) << run.err;
    }
}

// The window's options are checked before anything opens, so a bad one fails headless too.
TEST(CommandLine, BadSafeAreaIsRefused) {
    test::TempDir dir("cli");
    if (Horde(dir, {"--has-window"}).status != 0) GTEST_SKIP() << "built without the window";
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {{"0,0,nan,0", "horde: --safe-area: 'nan' is not a number from 0 to 4096"},
                          {"0,-1,0,0", "horde: --safe-area: '-1' is not a number from 0 to 4096"},
                          {"10,20,30", "horde: --safe-area: "}};
    for (const Case& c : cases) {
        const Outcome run = Horde(dir, {"--headless", "--quiet", "--safe-area", c.value});
        EXPECT_EQ(run.status, 2) << c.value;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
}

// The drawing benchmark draws its own scene in a window: nothing else may choose the scene or the run.
TEST(CommandLine, DrawBenchRefusesBadSecondsAndOtherRuns) {
    test::TempDir dir("cli");
    if (Horde(dir, {"--has-window"}).status != 0) GTEST_SKIP() << "built without the window";
    for (const char* seconds : {"nan", "0", "-1", "1e9"}) {
        const Outcome run = Horde(dir, {"--draw-bench", seconds});
        EXPECT_EQ(run.status, 2) << seconds;
        EXPECT_EQ(
            run.err.rfind("horde: --draw-bench: '" + std::string(seconds) + "' is not a number from 0.1 to 3600", 0),
            0u)
            << run.err;
    }
    const std::vector<std::vector<std::string>> others = {
        {"--scene", "Map2"}, {"--headless"}, {"--autoplay"}, {"--screenshot", "x.png"}, {"--soak", "1"}};
    for (const std::vector<std::string>& other : others) {
        std::vector<std::string> args = {"--draw-bench", "1"};
        args.insert(args.end(), other.begin(), other.end());
        const Outcome run = Horde(dir, args);
        EXPECT_EQ(run.status, 2) << other[0];
        EXPECT_EQ(run.out, "") << other[0];
        EXPECT_EQ(run.err.rfind("horde: --draw-bench draws a scene of its own in the window; give it without", 0), 0u)
            << run.err;
    }
}

TEST(CommandLine, ValuesAtTheEdgesOfTheirRangesRun) {
    test::TempDir dir("cli");
    const Outcome run = Horde(
        dir, {"--headless", "--quiet", "--scene", "Demo", "--seconds", "0", "--seed", "18446744073709551615"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("scene Demo: 0 frames"), std::string::npos) << run.out;
}

TEST(CommandLine, HelpListsEveryShippedScene) {
    test::TempDir dir("cli");
    const Outcome run = Horde(dir, {"--help"});
    EXPECT_EQ(run.status, 0);
    const std::size_t at = run.out.find("--scene");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    int scenes = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HORDE_ASSETS_DIR) / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        ++scenes;
        EXPECT_NE(line.find(entry.path().stem().string()), std::string::npos) << line;
    }
    EXPECT_GE(scenes, 5);
}

// The recording is written whole when the run ends: a run refused before it begins, or one
// that cannot write, leaves a recording already there as it was.
TEST(CommandLine, ARecordingIsReplacedOnlyByARunThatEnds) {
    test::TempDir dir("cli");
    const std::string old = "# input script: <frame> <event> ... (recorded)\n3 vbutton Fire down\n";
    std::ofstream(dir / "old.txt", std::ios::binary) << old;

    Outcome run = Horde(dir, {"--headless", "--quiet", "--scene", "Nowhere", "--record", "old.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFile(dir / "old.txt"), old);
    run = Horde(dir, {"--headless", "--quiet", "--record", "missing/take.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("horde: --record: cannot write 'missing/take.txt': No such file or directory", 0), 0u)
        << run.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.txt"});

    run = Horde(dir,
                {"--headless", "--quiet", "--scene", "Demo", "--seconds", "0.1", "--autoplay", "--record", "old.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string taken = ReadFile(dir / "old.txt");
    EXPECT_EQ(taken.rfind("# input script", 0), 0u);
    EXPECT_NE(taken, old);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.txt"}) << "no temporary left beside it";
}

// A capture of the run's sound is checked before the run and written whole when it ends: a wave
// file as long as the run, in the device's stereo at 44.1 kHz.
TEST(CommandLine, CaptureAudioWritesTheRunsMixAsAWaveFile) {
    test::TempDir dir("cli");
    Outcome run = Horde(dir, {"--headless", "--quiet", "--capture-audio", "missing/mix.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("horde: --capture-audio: cannot write 'missing/mix.wav': No such file or directory", 0), 0u)
        << run.err;
    run = Horde(dir, {"--headless", "--quiet", "--scene", "Menu", "--seconds", "0.5", "--capture-audio", "mix.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string wave = ReadFile(dir / "mix.wav");
    ASSERT_GE(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    EXPECT_EQ(wave.size() - 44, 44100u / 2 * 4) << "half a second of 16-bit stereo";
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"mix.wav"});
}

// A headless run keeps nothing unless given a folder; with one (the flag or the variable) a run
// that ends in game over keeps the arena's best level there.
TEST(CommandLine, HeadlessRunsKeepTheBestLevelOnlyInTheFolderTheyAreGiven) {
    test::TempDir dir("cli");
    const std::vector<std::string> toGameOver = {"--headless", "--quiet", "--scene", "Map2", "--seconds", "40"};
    Outcome run = Horde(dir, toGameOver);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("game over"), std::string::npos) << "standing still, the player falls: " << run.out;
    EXPECT_TRUE(Listing(dir.Path()).empty()) << "nothing written, HOME untouched";

    std::vector<std::string> withFlag = toGameOver;
    withFlag.insert(withFlag.end(), {"--data-dir", "kept"});
    run = Horde(dir, withFlag);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(dir / "kept/progress.json").find("\"Map2\": 1"), std::string::npos);
    run = Horde(dir, toGameOver, "", (dir / "byVariable").string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "byVariable/progress.json"));
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"byVariable", "kept"}));
}

TEST(CommandLine, InputDashReadsTheScriptFromStandardInput) {
    test::TempDir dir("cli");
    const std::vector<std::string> args = {"--headless", "--quiet", "--scene", "Menu",
                                           "--seconds",  "0.1",     "--input", "-"};
    const Outcome good = Horde(dir, args, "1 key W down\n3 key W up\n");
    EXPECT_EQ(good.status, 0) << good.err;
    const Outcome bad = Horde(dir, args, "1 key W down\n2 key W sideways\n");
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_NE(bad.err.find("standard input:2: expected 'down' or 'up', found 'sideways'"), std::string::npos)
        << bad.err;
}

TEST(CommandLine, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    test::TempDir dir("cli");
    const std::string fifo = (dir / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, fifo + ": not a regular file"},           // no writer: opening it the usual way waits for ever
        {"/dev/zero", "/dev/zero: not a regular file"},  // never ends
        {dir.Path().string(), ": not a regular file"},
        {(dir / "none.txt").string(), "none.txt: cannot read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome run = Horde(dir,
                                  {"--headless", "--quiet", "--scene", "Menu", "--seconds", "0.1", "--input", c.path});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A modder's copy: its changed scene is what runs, its own scenes are listed, and the source
// tree's assets stay as they were.
TEST(CommandLine, AssetsPlaysTheCopyNamed) {
    test::TempDir dir("cli");
    const fs::path copy = CopyOfAssets(dir / "mod");
    std::ofstream(copy / "scenes/Demo.json", std::ios::binary)
        << R"({"settings": {}, "objects": [{"name": "OnlyThis"}]})";
    std::ofstream(copy / "scenes/Arena3.json", std::ios::binary) << R"({"settings": {}, "objects": []})";

    Outcome run = Horde(dir, {"--headless", "--quiet", "--assets", "mod", "--scene", "Demo", "--seconds", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("scene Demo: 0 frames, 0.00 s game time, 1 objects alive"), std::string::npos) << run.out;
    run = Horde(dir, {"--headless", "--quiet", "--scene", "Demo", "--seconds", "0"});
    EXPECT_EQ(run.out.find(" 1 objects alive"), std::string::npos) << "the shipped Demo: " << run.out;

    run = Horde(dir, {"--assets", "mod", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("(Arena3, Demo, Map1"), std::string::npos) << run.out;
    run = Horde(dir, {"--headless", "--quiet", "--scene", "Arena3"});
    EXPECT_EQ(run.status, 2) << "not in the shipped assets";
}

TEST(CommandLine, AssetsThatAreNoAssetsFolderAreRefused) {
    test::TempDir dir("cli");
    fs::create_directories(dir / "empty");
    std::ofstream(dir / "file.txt") << "text";
    struct Case {
        std::string folder, message;
    };
    const Case cases[] = {
        {"missing", "horde: --assets: 'missing' does not exist"},
        {"file.txt", "horde: --assets: 'file.txt' is not a folder"},
        {"empty", "horde: --assets: 'empty' is not an assets folder: it has no scenes/ folder"},
        {"", "horde: --assets: an empty path names no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        for (const bool headless : {true, false}) {
            std::vector<std::string> args = {"--assets", c.folder};
            if (headless) args.insert(args.begin(), "--headless");
            const Outcome run = Horde(dir, args);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.message + "\n");
        }
    }
}

// The executable finds its data at run time: in an installed layout the folder beside bin/, and
// nothing when there is none (a copy of the executable alone).
TEST(CommandLine, AnInstalledCopyFindsShareHordeBesideBin) {
    test::TempDir dir("cli");
    fs::create_directories(dir / "prefix/bin");
    const fs::path executable = dir / "prefix/bin/horde";
    fs::copy_file(HORDE_EXECUTABLE, executable);
    Outcome run = Horde(dir, {"--headless", "--quiet", "--seconds", "0"}, "", "", executable.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "horde: no assets folder found: there is none at '" + (dir / "prefix/share/horde").string() +
                           "'\nName the game's assets folder with --assets DIR.\n");

    CopyOfAssets(dir / "prefix/share/horde");
    std::ofstream(dir / "prefix/share/horde/scenes/Installed.json") << R"({"settings": {}, "objects": []})";
    run = Horde(dir, {"--headless", "--quiet", "--scene", "Installed", "--seconds", "0"}, "", "", executable.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("scene Installed: 0 frames"), std::string::npos) << run.out;
}

// The golden replay (app/GoldenHash.h) ends on the hash checked in: anything that changes how the
// game plays changes it.
TEST(CommandLine, GoldenReplayEndsOnTheCheckedInStateHash) {
    test::TempDir dir("golden");
    const Outcome run = Horde(
        dir, {"--headless", "--quiet", "--fail-on-error", "--scene", golden::kScene, "--seed", golden::kSeed,
              "--seconds", golden::kSeconds, "--input", std::string(HORDE_TEST_FIXTURES) + "/" + golden::kInput});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string marker = "\nstate hash ";
    const std::size_t at = run.out.rfind(marker);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at + marker.size(), 16), golden::kStateHash)
        << "the game plays differently; if that is meant, record the new hash with scripts/golden-hash --update";
}

}  // namespace
