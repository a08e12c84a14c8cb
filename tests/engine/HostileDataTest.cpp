// Hostile data: documents nested without end, wide objects, numbers past a field's range, bad
// scene settings, and files that never end or never arrive. Each is refused with the one-line
// error, and the scene that was there stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldCodec.h"
#include "engine/data/DataFile.h"
#include "engine/data/Json.h"
#include "engine/input/InputScript.h"
#include "engine/render/Mesh.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// One field of each number type the loader reads.
class Numbers : public engine::Behaviour {
    // Declares the static Reflect defined below, which the registry and the loader work from.
    ENGINE_REFLECT()
public:
    // The field types set the ranges the cases test: this one takes -2147483648 to 2147483647, and
    // `small` takes 0 to 255.
    int count = 0;
    std::int64_t wide = 0;
    std::uint64_t unsignedWide = 0;
    std::uint8_t small = 0;
    float speed = 0.0f;
    double precise = 0.0;
    engine::Vec3 offset{0.0f};
};

const engine::TypeInfo& Numbers::Reflect() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The strings are what scenes and errors use: a bad count is reported
    // as "Numbers.count".
    static const auto info = engine::TypeInfo::For<Numbers>("Numbers")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("count", &Numbers::count)
                                 .Field("wide", &Numbers::wide)
                                 .Field("unsignedWide", &Numbers::unsignedWide)
                                 .Field("small", &Numbers::small)
                                 .Field("speed", &Numbers::speed)
                                 .Field("precise", &Numbers::precise)
                                 .Field("offset", &Numbers::offset);
    return info;
}

// `depth` arrays, one inside the other.
std::string NestedArrays(int depth) {
    // Depth 3 gives [[[]]]. The depth must not be negative, as the cast would turn it into a huge
    // length.
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// `depth` objects, one inside the other: {"a": {"a": ... {} ...}}.
std::string NestedObjects(int depth) {
    std::string text;
    // Runs depth - 1 times, because the innermost {} is a level itself: depth 3 opens two objects,
    // adds {} and closes two. The depth must be at least 1, or the count of closing braces wraps
    // round.
    for (int i = 1; i < depth; ++i) text += "{\"a\": ";
    text += "{}";
    text += std::string(static_cast<std::size_t>(depth - 1), '}');
    return text;
}

// An object with `members` distinct keys, and `duplicate` repeated once more at the end when given.
std::string WideObject(int members, const std::string& duplicate = "") {
    std::string text = "{";
    // The separator goes before every key but the first. WideObject(3, "k1") gives {"k0": 0, "k1":
    // 1, "k2": 2, "k1": 0}, so the repeat is always the last member. A duplicate needs at least
    // one member before it, or the text would begin with a comma.
    for (int i = 0; i < members; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    if (!duplicate.empty()) text += ", \"" + duplicate + "\": 0";
    return text + "}";
}

// A scene whose one object holds a Numbers component with `fields` written in.
std::string NumbersScene(const std::string& fields) {
    return "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Numbers\", " + fields + "}]}]}";
}

// A throwaway assets root with a good scene, and a World over it.
class Assets {
public:
    // `dir` is declared last but is still constructed before this body runs. The folders have to
    // exist before Write, since opening a file stream does not create them.
    Assets() {
        for (const char* folder : {"scenes", "templates", "animators", "clips", "sounds", "meshes"})
            fs::create_directories(dir / folder);
        // "Keeper" is the marker object: finding it after a failed load shows that the old scene
        // was left alone.
        Write("scenes/Good.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
    }
    void Write(const std::string& relative, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // when Write returns. Binary mode keeps the byte count exact, which the size limit tests
        // depend on.
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
    // A FIFO with no writer: opening it for reading the usual way waits for ever.
    void Fifo(const std::string& relative) const { ASSERT_EQ(::mkfifo((dir / relative).c_str(), 0600), 0) << relative; }
    // A file that never ends.
    void EndlessFile(const std::string& relative) const { fs::create_symlink("/dev/zero", dir / relative); }
    engine::WorldOptions Options() const {
        engine::WorldOptions o = test::Options(dir.Path().string());
        // Good.json needs Probe and the bad scenes need Numbers; without both, a load could fail
        // for an unknown type and not for the fault under test.
        o.registerTypes = [](engine::TypeRegistry& r) {
            r.Register(test::Probe::Reflect());
            r.Register(Numbers::Reflect());
        };
        return o;
    }
    test::TempDir dir{"hostile"};
};

// Loads "Good" and then "Bad"; expects "Bad" refused with one error line holding every part, and
// "Good" untouched.
void ExpectRefused(const Assets& assets, const std::vector<std::string>& parts,
                   const std::function<void(engine::World&)>& prepare = {}) {
    // A new world for each call, so the error count below starts from nothing.
    test::HeadlessWorld world(assets.Options());
    // Runs before the first load, so a limit set here applies to "Good" as well as to "Bad".
    if (prepare) prepare(world);
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Good"));
    const std::size_t before = world.ObjectCount();
    EXPECT_FALSE(world.Scenes().LoadSceneNow("Bad"));
    // Exactly one error, which also means that loading "Good" logged none. This is an ASSERT
    // because the next line takes the last log entry, which must exist and must be that error.
    ASSERT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
    const std::string& line = world.Log().Entries().back().text;
    // Parts are looked for one by one as substrings, so neither their order nor the wording
    // between them is fixed.
    for (const std::string& part : parts) EXPECT_NE(line.find(part), std::string::npos) << line << "\n lacks: " << part;
    EXPECT_EQ(world.ObjectCount(), before);
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Good");
    EXPECT_NE(world.Find("Keeper"), nullptr);
    // The bad scenes that hold an object call it "A", so its absence shows that no half-built
    // scene was left behind.
    EXPECT_EQ(world.Find("A"), nullptr);
}

TEST(HostileData, BadScenesAreRefusedWholeAndTheCurrentSceneStays) {
    // Five levels hold the field: the file, "objects", the object, "components", the component.
    const std::string deepField = NumbersScene("\"offset\": " + NestedArrays(engine::kMaxJsonDepth - 5));
    // `parts` lists only what identifies the refusal: usually the place, the field and the reason.
    struct Case {
        const char* what;
        std::string scene;
        std::vector<std::string> parts;
    };
    // Depth counts the enclosing object: 512 nested arrays inside the file's own object make 513
    // levels, one too many, while the deep field uses 5 + 507 = 512 and parses. 1e39 fits a double
    // but not a float, whose top is about 3.4e38, so the field refuses it; 1e400 fits neither, so
    // parsing already fails. The maxAgents value 4294967297 is 2^32 + 1, which would quietly
    // become 1 if cut to 32 bits. Most settings cases carry an object "A" to show that it is not
    // built.
    const std::vector<Case> cases = {
        // Nesting: refused while parsing, at the line where it goes too deep.
        {"arrays one level too deep",
         "{\"objects\": [],\n\"x\": " + NestedArrays(engine::kMaxJsonDepth) + "}",
         {"Bad.json:2", "nest more than 512 deep"}},
        {"objects one level too deep",
         "{\"objects\": [], \"x\": " + NestedObjects(engine::kMaxJsonDepth) + "}",
         {"Bad.json:1", "nest more than 512 deep"}},
        {"a million levels", NestedArrays(1000000), {"nest more than 512 deep"}},
        {"an unclosed million levels", std::string(1000000, '['), {"nest more than 512 deep"}},
        // Just under the limit the document parses, and the loader says what is wrong with it.
        {"a field nested just under the limit",
         deepField,
         {"Bad.json:2", "A", "Numbers.offset", "expected array of 3 numbers"}},
        // Duplicate keys, in a small object and past the point where the check keeps a set.
        {"duplicate key in a small object",
         "{\"objects\": [], \"settings\": {},\n\"objects\": []}",
         {"Bad.json:2", "duplicate key \"objects\""}},
        {"duplicate key in a wide object",
         "{\"objects\": [], \"x\":\n" + WideObject(20000, "k3") + "}",
         {"Bad.json:2", "duplicate key \"k3\""}},
        // Integers outside their field's range, and numbers that are not finite in the field's type.
        {"int given int64's top",
         NumbersScene("\"count\": 9223372036854775807"),
         {"Bad.json:2", "A", "Numbers.count",
          "9223372036854775807 is outside the field's range (-2147483648 to 2147483647)"}},
        {"int given uint64's top",
         NumbersScene("\"count\": 18446744073709551615"),
         {"Numbers.count", "outside the field's range"}},
        {"int given int64's bottom",
         NumbersScene("\"count\": -9223372036854775808"),
         {"Numbers.count", "outside the field's range"}},
        {"int one past its top", NumbersScene("\"count\": 2147483648"), {"Numbers.count", "2147483648 is outside"}},
        {"int one past its bottom",
         NumbersScene("\"count\": -2147483649"),
         {"Numbers.count", "-2147483649 is outside"}},
        {"byte given 256",
         NumbersScene("\"small\": 256"),
         {"Numbers.small", "256 is outside the field's range (0 to 255)"}},
        {"unsigned given -1", NumbersScene("\"unsignedWide\": -1"), {"Numbers.unsignedWide", "-1 is outside"}},
        {"int64 given one past its top", NumbersScene("\"wide\": 9223372036854775808"), {"Numbers.wide", "outside"}},
        {"integer too long for 64 bits",
         NumbersScene("\"unsignedWide\": 18446744073709551616"),
         {"Numbers.unsignedWide", "outside"}},
        {"float given 1e308", NumbersScene("\"speed\": 1e308"), {"Numbers.speed", "outside the range of a float"}},
        {"float given -1e39", NumbersScene("\"speed\": -1e39"), {"Numbers.speed", "outside the range of a float"}},
        {"vector component given 1e39",
         NumbersScene("\"offset\": [0, 1e39, 0]"),
         {"Numbers.offset", "outside the range of a float"}},
        {"object position given 1e300",
         "{\"objects\": [{\"name\": \"A\", \"position\": [1e300, 0, 0]}]}",
         {"A", "position", "outside"}},
        {"number overflowing a double", NumbersScene("\"precise\": 1e400"), {"Bad.json:2", "number overflow"}},
        // Settings are checked as strictly as objects, before any object is built.
        {"settings not an object",
         "{\"settings\": 5, \"objects\": [{\"name\": \"A\"}]}",
         {"Bad.json:1", "(file)", "settings", "expected an object, found a number"}},
        {"unknown setting",
         "{\"settings\": {\n\"gravity\": 1}, \"objects\": [{\"name\": \"A\"}]}",
         {"Bad.json:2", "settings.gravity", "unknown setting"}},
        {"navigation cell size below zero",
         "{\"settings\": {\"navigation\": {\"cellSize\": -1}}, \"objects\": [{\"name\": \"A\"}]}",
         {"settings.navigation", "cellSize must be above 0"}},
        {"unknown navigation setting",
         "{\"settings\": {\"navigation\": {\n\"cellsize\": 0.3}}, \"objects\": [{\"name\": \"A\"}]}",
         {"Bad.json:2", "settings.navigation", "unknown navigation setting \"cellsize\""}},
        {"navigation integer past an int",
         "{\"settings\": {\"navigation\": {\"maxAgents\": 4294967297}}, \"objects\": [{\"name\": \"A\"}]}",
         {"settings.navigation", "\"maxAgents\" must be an integer within an int's range"}},
        {"navigation float past a float",
         "{\"settings\": {\"navigation\": {\"agentHeight\": 1e39}}, \"objects\": [{\"name\": \"A\"}]}",
         {"settings.navigation", "\"agentHeight\" is 1e+39, outside the range of a float"}},
        {"navigation not an object",
         "{\"settings\": {\"navigation\": []}, \"objects\": [{\"name\": \"A\"}]}",
         {"settings.navigation", "\"navigation\" must be an object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, so no file from an earlier one is left to be found.
        Assets assets;
        assets.Write("scenes/Bad.json", c.scene);
        ExpectRefused(assets, c.parts);
    }
}

TEST(HostileData, FilesThatNeverEndOrNeverArriveAreRefused) {
    struct Case {
        const char* what;
        // Writes the case's files into a fresh root; Bad.json must be among them, as ExpectRefused
        // loads it.
        std::function<void(const Assets&)> make;
        std::vector<std::string> parts;
        // Cases that leave this out run with the engine's own limit, so their refusal comes from
        // the kind of file and not from a small size limit.
        std::size_t maxFileBytes = engine::kMaxDataFileBytes;
    };
    // The scene itself is sound; the fault is in the template it names, so the refusal has to
    // travel from the template's file up to the scene load.
    const std::string usesPipe = R"({"objects": [{"name": "A", "template": "Pipe"}]})";
    // The FIFO and the endless file must be refused before any reading, or the test would hang
    // instead of failing. In the last case the scene text is 15 bytes, and 186 spaces bring it to
    // 201, one past the limit of 200; spaces keep the JSON valid, so only the size can be at
    // fault.
    const std::vector<Case> cases = {
        {"a template that is a FIFO with no writer",
         [&](const Assets& a) {
             a.Write("scenes/Bad.json", usesPipe);
             a.Fifo("templates/Pipe.json");
         },
         {"Bad.json:1", "A", "template", "Pipe.json: not a regular file"}},
        {"a template that never ends",
         [&](const Assets& a) {
             a.Write("scenes/Bad.json", usesPipe);
             a.EndlessFile("templates/Pipe.json");
         },
         {"Pipe.json: not a regular file"}},
        {"a template larger than the limit",
         [&](const Assets& a) {
             a.Write("scenes/Bad.json", usesPipe);
             a.Write("templates/Pipe.json", "{\"name\": \"Pipe\", \"tag\": \"" + std::string(200, 'x') + "\"}");
         },
         {"Pipe.json: more than the 200 bytes a data file may hold"},
         200},
        {"a scene larger than the limit",
         [](const Assets& a) { a.Write("scenes/Bad.json", "{\"objects\": []}" + std::string(186, ' ')); },
         {"Bad.json: more than the 200 bytes a data file may hold"},
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        c.make(assets);
        // The limit is set before either scene loads. Good.json is 68 bytes, so it still loads
        // under a limit of 200, and a failure there would stop the check early.
        ExpectRefused(assets, c.parts, [&](engine::World& world) { world.Assets().SetMaxFileBytes(c.maxFileBytes); });
    }

    // Just at the limit a file is read.
    Assets assets;
    // 15 bytes of JSON and 185 spaces make exactly 200, so the limit is inclusive. Here "Bad" is a
    // valid, empty scene and is expected to load.
    assets.Write("scenes/Bad.json", "{\"objects\": []}" + std::string(185, ' '));
    test::HeadlessWorld world(assets.Options());
    world.Assets().SetMaxFileBytes(200);
    EXPECT_TRUE(world.Scenes().LoadSceneNow("Bad"));
}

TEST(HostileData, EveryAssetKindAndInputScriptsReadOnlyRegularFiles) {
    // Each kind that reads files: its folder, extension, and a lookup by name.
    struct Kind {
        const char* folder;
        const char* extension;
        // Returns whether the asset was found and leaves the reason in the string when it was not.
        std::function<bool(engine::World&, std::string&)> find;
    };
    // Takes the asset type as a value: std::type_identity is an empty wrapper, so no Template or
    // Mesh has to be constructed just to name its type.
    auto finder = [](auto tag) {
        using A = typename decltype(tag)::type;
        // The inner lambda captures nothing and uses only the type A, so it stays valid after
        // `finder` returns. The name "Odd" is fixed here and must match the file name built in the
        // loop below.
        return
            [](engine::World& world, std::string& error) { return world.Assets().Find<A>("Odd", &error) != nullptr; };
    };
    const std::vector<Kind> kinds = {
        {"templates", ".json", finder(std::type_identity<engine::Template>{})},
        {"animators", ".json", finder(std::type_identity<engine::AnimatorController>{})},
        {"clips", ".json", finder(std::type_identity<engine::AnimationClip>{})},
        {"sounds", ".wav", finder(std::type_identity<engine::AudioClip>{})},
        {"meshes", ".json", finder(std::type_identity<engine::Mesh>{})},
    };
    for (const Kind& kind : kinds) {
        // Two kinds of special file per asset kind: a FIFO blocks when opened the usual way, while
        // /dev/zero opens at once and never runs out. A check that handles one could still miss
        // the other.
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(kind.folder) + (fifo ? " FIFO" : " /dev/zero"));
            Assets assets;
            const std::string relative = std::string(kind.folder) + "/Odd" + kind.extension;
            if (fifo) assets.Fifo(relative);
            else assets.EndlessFile(relative);
            test::HeadlessWorld world(assets.Options());
            std::string error;
            EXPECT_FALSE(kind.find(world, error));
            // The extension is part of the expected text, which shows that the lookup reached this
            // very file and did not merely report an unknown name.
            EXPECT_NE(error.find("Odd" + std::string(kind.extension) + ": not a regular file"), std::string::npos)
                << error;
        }
    }

    Assets assets;
    // Input scripts are loaded by path and not by asset name, so these files sit at the root and
    // no world is needed.
    assets.Fifo("Pipe.txt");
    assets.EndlessFile("Zero.txt");
    for (const char* name : {"Pipe.txt", "Zero.txt"}) {
        SCOPED_TRACE(name);
        engine::InputScript script;
        std::string error;
        EXPECT_FALSE(engine::InputScript::Load((assets.dir / name).string(), script, error));
        EXPECT_NE(error.find(std::string(name) + ": not a regular file"), std::string::npos) << error;
    }
}

TEST(HostileData, ReadingStopsAtTheSizeLimit) {
    test::TempDir dir{"hostile-read"};
    const std::string path = (dir / "data.txt").string();
    // No line break is added, so the file is exactly 100 bytes.
    std::ofstream(path) << std::string(100, 'x');
    std::string text, error;
    // The last argument is the largest size accepted: 100 bytes pass a limit of 100 and fail a
    // limit of 99.
    EXPECT_TRUE(engine::ReadDataFile(path, text, error, 100));
    EXPECT_EQ(text.size(), 100u);
    EXPECT_FALSE(engine::ReadDataFile(path, text, error, 99));
    // Compared whole, not searched, so the message must begin with the path and hold nothing else.
    EXPECT_EQ(error, path + ": more than the 99 bytes a data file may hold");
    // A missing file has a message of its own, distinct from that of a file of the wrong kind.
    EXPECT_FALSE(engine::ReadDataFile((dir / "none.txt").string(), text, error));
    EXPECT_NE(error.find("none.txt: cannot read"), std::string::npos) << error;
    // A directory exists and can be opened on many systems, so it must be refused by kind and not
    // by a failed open.
    EXPECT_FALSE(engine::ReadDataFile(dir.Path().string(), text, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    // A stream (what `--input -` reads) has no size to check first: it is cut off once it passes the limit.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{1001}}) {
        SCOPED_TRACE(size);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string sent(size, 'y');
        // The whole payload is written before anything reads it, on the same thread. That works
        // because about 1000 bytes fit in a pipe's buffer; a much larger size would block here for
        // ever. The write end is closed before the read, or the 1000-byte case would wait for an
        // end of stream that never comes.
        ASSERT_EQ(::write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        ::close(ends[1]);
        // Drops what the file reads left, so a match with `sent` can come only from this read.
        text.clear();
        const bool read = engine::ReadDataStream(ends[0], "standard input", text, error, 1000);
        ::close(ends[0]);
        // 1000 bytes meet the limit and are read; 1001 exceed it by one and are refused. The text
        // is compared only on success, so its content after a refusal is left open.
        EXPECT_EQ(read, size <= 1000);
        if (read) EXPECT_EQ(text, sent);
        else EXPECT_EQ(error, "standard input: more than the 1000 bytes a data file may hold");
    }
}

TEST(HostileData, NumbersAtTheEdgesOfTheirFieldsLoadExactly) {
    Assets assets;
    // "Top" holds the largest integers of its fields and "Bottom" the smallest signed ones. The
    // floats stay just inside their range, 3.4e38 against a top of about 3.4028e38. The vector
    // adds a negative zero and 1e-45, which is so small that it is stored as a subnormal float;
    // neither may be refused as out of range.
    assets.Write(
        "scenes/Edges.json",
        "{\"objects\": [" +
            std::string("{\"name\": \"Top\", \"components\": [{\"type\": \"Numbers\", \"count\": 2147483647, "
                        "\"wide\": 9223372036854775807, \"unsignedWide\": 18446744073709551615, \"small\": 255, "
                        "\"speed\": 3.4e38, \"precise\": 1e308}]},") +
            "{\"name\": \"Bottom\", \"components\": [{\"type\": \"Numbers\", \"count\": -2147483648, "
            "\"wide\": -9223372036854775808, \"speed\": -3.4e38, \"precise\": -1e308, \"offset\": [-0, 1e-45, 5]}]}]}");
    test::HeadlessWorld world(assets.Options());
    // The streamed log entry is evaluated only if the assertion fails, so an empty log does no
    // harm on success.
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Edges")) << world.Log().Entries().back().text;
    // A reference into the world's own component, valid while the scene stays loaded.
    const Numbers& top = *world.Find("Top")->GetComponent<Numbers>();
    EXPECT_EQ(top.count, 2147483647);
    EXPECT_EQ(top.wide, INT64_MAX);  // not the nearest double, which is one past it
    EXPECT_EQ(top.unsignedWide, UINT64_MAX);
    EXPECT_EQ(top.small, 255);
    EXPECT_EQ(top.speed, 3.4e38f);
    EXPECT_EQ(top.precise, 1e308);
    const Numbers& bottom = *world.Find("Bottom")->GetComponent<Numbers>();
    // -2147483648 is one further from zero than the positive top, so a reader that parsed the
    // digits first and negated them as an int would overflow.
    EXPECT_EQ(bottom.count, INT32_MIN);
    EXPECT_EQ(bottom.wide, INT64_MIN);
    EXPECT_EQ(bottom.precise, -1e308);
    // The last component is checked because it is reached only after -0 and 1e-45 have been
    // accepted.
    EXPECT_EQ(bottom.offset.z, 5.0f);
}

TEST(HostileData, AnimationDataRefusesNumbersOutsideItsTypes) {
    // `folder` decides both where the text is written and which asset type is looked up.
    struct Case {
        const char* what;
        const char* folder;
        std::string text;
        std::string part;
    };
    const std::vector<Case> cases = {
        {"clip length past a float", "clips", R"({"length": 1e39, "curves": []})",
         "Odd.json:1: length 1e+39 is outside the range of a float"},
        {"key value past a float", "clips",
         "{\"length\": 1, \"curves\": [{\"path\": \"\", \"localPosition\": [\n{\"time\": 0, \"value\": [0, -1e39, 0]}]}]}",
         "Odd.json:2: a vector component -1e+39 is outside the range of a float"},
        {"event int past an int", "clips",
         R"({"length": 1, "curves": [], "events": [{"time": 0, "function": "F", "int": 2147483648}]})",
         "an event's int 2147483648 is outside the range of an int"},
        {"int default past an int", "animators",
         R"({"parameters": [{"name": "P", "type": "int", "default": -9223372036854775808}], "layers": [{"name": "Base", "states": []}]})",
         "an int default -9223372036854775808 is outside the range of an int"},
        {"float default past a float", "animators",
         R"({"parameters": [{"name": "P", "type": "float", "default": 1e300}], "layers": [{"name": "Base", "states": []}]})",
         "a float default 1e+300 is outside the range of a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        assets.Write(std::string(c.folder) + "/Odd.json", c.text);
        test::HeadlessWorld world(assets.Options());
        std::string error;
        // Any folder other than "clips" is looked up as an AnimatorController, so a case for a
        // third kind needs a branch here.
        const bool loaded = std::string(c.folder) == "clips"
                                ? world.Assets().Find<engine::AnimationClip>("Odd", &error) != nullptr
                                : world.Assets().Find<engine::AnimatorController>("Odd", &error) != nullptr;
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
}

TEST(HostileData, DocumentsJustUnderTheNestingLimitBuildCopyAndFree) {
    // Run under the sanitizers too: every step below is recursive, and must stay within the stack.
    for (const std::string& text : {NestedArrays(engine::kMaxJsonDepth), NestedObjects(engine::kMaxJsonDepth)}) {
        engine::JsonParseResult parsed = engine::ParseJson(text);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        // A deep copy of the whole tree, made level by level. Both trees are freed at the end of
        // each pass, which tests destruction at full depth as well.
        const engine::JsonValue copy = parsed.value;
        int depth = 0;
        // Follows the first child at each level, through items for arrays and members for objects,
        // and counts the nodes visited. For [[[]]] it steps from the outer to the middle to the
        // inner array and then to null, giving 3. The empty innermost value counts as a level, so
        // the result equals the depth asked for.
        for (const engine::JsonValue* v = &copy; v; ++depth)
            v = !v->items.empty() ? &v->items.front() : !v->members.empty() ? &v->members.front().second : nullptr;
        EXPECT_EQ(depth, engine::kMaxJsonDepth);
    }
    // One level more than allowed, with a line break in front, so the reported line must be 2 and
    // not the default of a parser that does not count lines.
    const engine::JsonParseResult over = engine::ParseJson("\n" + NestedArrays(engine::kMaxJsonDepth + 1));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.errorLine, 2);
    EXPECT_EQ(over.error, "arrays and objects nest more than 512 deep");
}

TEST(HostileData, WideObjectsKeepEveryDistinctKey) {
    // Keys that differ only late, and a duplicate of the first key after the set takes over.
    for (const int members : {15, 16, 17, 5000}) {
        SCOPED_TRACE(members);
        // Distinct keys only, so success shows that no false duplicate is reported, even for keys
        // such as k1 and k10 where one begins the other.
        engine::JsonParseResult parsed = engine::ParseJson(WideObject(members));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        ASSERT_EQ(parsed.value.members.size(), static_cast<std::size_t>(members));
        // The last member is the last key written, so the members keep their order in the text.
        EXPECT_EQ(parsed.value.members.back().first, "k" + std::to_string(members - 1));
        // The two extremes: k0 has to be remembered across the whole object, while the last key
        // stands right before its repeat. With 15 members these are k0 and k14.
        for (const std::string& duplicate : {std::string("k0"), "k" + std::to_string(members - 1)}) {
            const engine::JsonParseResult refused = engine::ParseJson(WideObject(members, duplicate));
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.error, "duplicate key \"" + duplicate + "\"");
        }
    }
    // Nested objects each keep their own keys.
    EXPECT_TRUE(engine::ParseJson(R"({"a": {"a": 1, "b": 2}, "b": {"a": 3}})").ok);
}

}  // namespace
