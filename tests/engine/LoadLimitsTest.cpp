// Hostile shapes of scene and template data: hierarchies too deep, expansions too large, too
// many roots. Each is refused whole with one placed message and leaves the current scene; a
// hierarchy just under the depth limit loads, runs and goes, also under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/SceneManager.h"
#include "engine/data/LoadLimits.h"
#include "support/HostileShapes.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using test::Chain;
using test::Fan;
using test::Roots;
using test::Scene;

using Files = std::vector<std::pair<std::string, std::string>>;

// Templates L0 ... L<n-1> of `depth` objects each, every one holding the next at its bottom.
Files Stack(int templates, int depth) {
    // An object that names a template takes the place of that template's root and adds no level of
    // its own. Stack(16, 16) is therefore 16 * 16 = 256 levels deep, although no single file goes
    // deeper than 16. The last template gets an empty name and so ends the chain.
    Files files;
    for (int k = 0; k < templates; ++k)
        files.push_back({"templates/L" + std::to_string(k) + ".json",
                         Chain("L" + std::to_string(k), depth, k + 1 < templates ? "L" + std::to_string(k + 1) : "")});
    return files;
}

// Templates F0 ... F<n-1>: F0 has `width` plain children, each further one `width` copies of the last.
Files Fans(int templates, int width) {
    // Sizes grow about tenfold per template at width 10: F0 has 1 + 10 = 11 objects, F1 has 1 + 10
    // * 11 = 111 and F2 has 1 + 10 * 111 = 1111. Small files can thus ask for a huge load.
    Files files;
    for (int k = 0; k < templates; ++k)
        files.push_back({"templates/F" + std::to_string(k) + ".json",
                         Fan("F" + std::to_string(k), width, k ? "F" + std::to_string(k - 1) : "")});
    return files;
}

// The first list is taken by value, so the caller's list stays as it was and the extended copy is
// returned.
Files Plus(Files files, const Files& more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// The tests declare this before their world, so the folder object is destroyed after the world
// that reads from it.
class Assets {
public:
    // The good scene is written for every test, to give a refused load a current scene that it
    // must leave alone. The directories have to exist first, since opening a file does not create
    // them.
    explicit Assets(const Files& files) {
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        Write("scenes/Good.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        for (const auto& [path, text] : files) Write(path, text);
    }
    // The temporary stream is flushed and closed at the end of the statement, so the text is on
    // disk before a world looks for it.
    void Write(const std::string& relative, const std::string& text) const { std::ofstream(dir / relative) << text; }
    engine::WorldOptions Options(engine::LoadLimits limits = {}) const {
        engine::WorldOptions o = test::Options(dir.Path().string());
        o.registerTypes = [](engine::TypeRegistry& r) { r.Register(test::Probe::Reflect()); };
        o.loadLimits = limits;
        return o;
    }

private:
    test::TempDir dir{"limits"};
};

// Only these two limits are replaced; the others keep their defaults, including the one on
// template nesting.
engine::LoadLimits Limits(int depth, std::size_t objects) {
    engine::LoadLimits limits;
    limits.maxHierarchyDepth = depth;
    limits.maxObjects = objects;
    return limits;
}

TEST(LoadLimits, HostileShapesAreRefusedWholeWithOnePlacedMessage) {
    const int depth = engine::kMaxHierarchyDepth;
    const std::size_t objects = engine::kMaxObjectsPerLoad;
    // The parts are searched for separately, so a case pins the place, path and reason without
    // fixing the whole wording.
    struct Case {
        const char* what;
        engine::LoadLimits limits;
        Files files;                     // scenes/Bad.json and the templates it uses
        std::vector<std::string> parts;  // each must appear in the one error line
    };
    // The cases sit just past a limit where they can. Holder plus 256 stacked levels makes 257. In
    // F2 the root and nine copies of F1 are 1 + 9 * 111 = 1000 objects, so the tenth, c9, is the
    // first over the cap. Ten roots of F1 fail inside R9: nine make 999, R9 itself is number 1000
    // and its first child is one too many. F7 would be 111,111,111 objects, so the load has to
    // stop while expanding, not count at the end.
    const std::vector<Case> cases = {
        {"one file deeper than the limit",
         Limits(8, objects),
         {{"scenes/Bad.json", Scene(Chain("n1", 9))}},
         {"Bad.json:10:", "n1/n2/n3/n4/n5/n6/n7/n8/n9", "the hierarchy is deeper than 8 levels"}},
        {"templates that each fit but stack deeper than the limit under a scene object",
         Limits(depth, objects),
         Plus(Stack(16, 16),
              {{"scenes/Bad.json", Scene(R"({"name": "Holder", "children": [{"name": "Deep", "template": "L0"}]})")}}),
         {"Bad.json:2:", "Holder/Deep: template", "deeper than 256 levels", "(in templates L0 > L1 > L2",
          "L14 > L15)"}},
        {"a template that expands past the object cap",
         Limits(depth, 1000),
         Plus(Fans(3, 10), {{"scenes/Bad.json", Scene(R"({"name": "Big", "template": "F2"})")}}),
         {"Bad.json:2: Big: template: ", "F2.json:11: F2/c9: template: ", "at most 1000 objects (in templates F1)"}},
        {"copies that each fit but together pass the cap",
         Limits(depth, 1000),
         Plus(Fans(2, 10), {{"scenes/Bad.json", Scene(Roots(10, "F1"))}}),
         {"Bad.json:11: R9: template: ", "at most 1000 objects (in templates F1 > F0)"}},
        {"ten copies a level, eight levels deep",
         Limits(depth, 10000),
         Plus(Fans(8, 10), {{"scenes/Bad.json", Scene(R"({"name": "Huge", "template": "F7"})")}}),
         {"Huge: template: ", "F7.json", "F6.json", "F5.json", "F4.json", "at most 10000 objects"}},
        {"more roots than the cap",
         Limits(depth, 1000),
         {{"scenes/Bad.json", Scene(Roots(1001))}},
         {"Bad.json:1002: R1000: ", "at most 1000 objects"}},
        {"a template that contains itself",
         Limits(depth, objects),
         {{"templates/Self.json", Fan("Self", 2, "Self")},
          {"scenes/Bad.json", Scene(R"({"name": "S", "template": "Self"})")}},
         {"Bad.json:2: S: template: ", "Self.json:2: Self/c0: template: templates nest more than 16 deep",
          "(in templates Self > Self > Self"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets(c.files);
        test::HeadlessWorld world(assets.Options(c.limits));
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Good"));
        const std::size_t before = world.ObjectCount();
        EXPECT_FALSE(world.Scenes().LoadSceneNow("Bad"));
        // Exactly one error is allowed, however many levels the failure passes through. The ASSERT
        // also makes sure there is a last entry to read below.
        ASSERT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
        const std::string& line = world.Log().Entries().back().text;
        for (const std::string& part : c.parts)
            EXPECT_NE(line.find(part), std::string::npos) << line << "\n lacks: " << part;
        EXPECT_EQ(world.ObjectCount(), before);
        EXPECT_EQ(world.Scenes().ActiveSceneName(), "Good");
        EXPECT_NE(world.Find("Keeper"), nullptr);
    }
}

// The deepest hierarchy allowed, stacked from templates as a rig is: every recursive walk over it
// (loading, waking, activation, transform updates, lookups, copies, destruction) must survive.
TEST(LoadLimits, AHierarchyJustUnderTheDepthLimitLoadsRunsAndGoes) {
    // With a limit of 256 this gives 16 templates of 16 levels. If the limit changes, the
    // static_assert stops the build before the test can quietly cover a shallower tree.
    constexpr int kPerTemplate = 16;
    constexpr int kTemplates = engine::kMaxHierarchyDepth / kPerTemplate;
    static_assert(engine::kMaxHierarchyDepth % kPerTemplate == 0 && kTemplates <= engine::kMaxTemplateNesting,
                  "the stack of templates below reaches the limit exactly");
    Assets assets(
        Plus(Stack(kTemplates, kPerTemplate), {{"scenes/Deep.json", Scene(R"({"name": "Deep", "template": "L0"})")}}));
    test::HeadlessWorld world(assets.Options());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Deep")) << world.Log().Entries().back().text;
    engine::GameObject* root = world.Find("Deep");
    ASSERT_NE(root, nullptr);

    auto* leaf = root->GetComponentInChildren<test::Probe>();
    ASSERT_NE(leaf, nullptr);
    // Starting at 1 counts the leaf itself, since the loop adds one only for each parent above it.
    int levels = 1;
    for (const engine::Transform* t = &leaf->GetTransform(); t->Parent(); t = t->Parent()) ++levels;
    EXPECT_EQ(levels, engine::kMaxHierarchyDepth);
    // The scene's name replaces L0 at the root, while the objects below keep the names from the
    // template.
    EXPECT_EQ(leaf->GetGameObject().Path().rfind("Deep/n2/", 0), 0u);

    world.Step(3);
    EXPECT_GT(leaf->updates, 0);
    // The leaf ends up exactly where the root is put, which holds only if no level between them
    // adds an offset.
    root->GetTransform().SetPosition({3, 4, 5});
    EXPECT_EQ(leaf->GetTransform().Position(), engine::Vec3(3, 4, 5));
    root->SetActive(false);
    EXPECT_FALSE(leaf->GetGameObject().ActiveInHierarchy());
    root->SetActive(true);
    EXPECT_TRUE(leaf->GetGameObject().ActiveInHierarchy());

    // L0 on its own is also 256 levels deep, so copying during play is tried at the limit as well.
    auto copy = world.Instantiate("L0", {0, 0, 0}, engine::math::kIdentity);
    ASSERT_TRUE(copy);
    // Weak pointers watch the memory without keeping it alive. The raw root and leaf pointers must
    // not be used after the Step that follows.
    std::weak_ptr<engine::Object> leafMemory = leaf->weak_from_this();
    std::weak_ptr<engine::Object> copyMemory = copy->weak_from_this();
    world.Destroy(*root);
    world.Destroy(*copy);
    // Dropping this handle leaves the test holding nothing, so the expiry checks depend on the
    // engine alone.
    copy = {};
    world.Step();
    EXPECT_TRUE(leafMemory.expired());
    EXPECT_TRUE(copyMemory.expired());
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

}  // namespace
