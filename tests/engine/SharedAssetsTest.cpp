#include "engine/assets/SharedAssets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/Template.h"
#include "game/autoplay/GameStateHash.h"
#include "game/flow/GameManager.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// An assets root holding a scene that places a template whose animator names a controller and
// its clip: one file of each kind the store shares. Every file is dated an hour back, as shipped
// assets are, so a stamp alone may vouch for it.
class SharedRoot {
public:
    explicit SharedRoot(const std::string& label = "1") {
        for (const char* folder : {"scenes", "templates", "animators", "clips"}) fs::create_directories(root / folder);
        Write("scenes/Arena.json", R"({"objects": [{"name": "Walker", "template": "Walker"}]})");
        Write("templates/Walker.json", R"({"name": "Walker", "components": [{"type": "Probe", "label": ")" + label +
                                           R"("}, {"type": "Animator", "controller": "Walk"}]})");
        Write("animators/Walk.json", R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Step"}]}]})");
        Write("clips/Step.json", R"({"length": 1.0, "loop": true, "curves": []})");
    }
    void Write(const std::string& relative, const std::string& text) const {
        std::ofstream(root / relative, std::ios::trunc) << text;
        fs::last_write_time(root / relative, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // A rewrite this instant, as a test's edit of its copy is: the stamp cannot vouch for it.
    void Edit(const std::string& relative, const std::string& text) const {
        std::ofstream(root / relative, std::ios::trunc) << text;
    }
    engine::WorldOptions Options(std::shared_ptr<engine::SharedAssets> store) const {
        engine::WorldOptions o = test::Options(root.string());
        auto registerGame = o.registerTypes;
        o.registerTypes = [registerGame](engine::TypeRegistry& r) {
            registerGame(r);
            r.Register(test::Probe::Reflect());
        };
        o.sharedAssets = std::move(store);
        return o;
    }

    test::TempDir folder{"shared"};
    fs::path root = folder.Path();
};

test::Probe* Walker(engine::World& world) {
    engine::GameObject* walker = world.Find("Walker");
    return walker ? walker->GetComponent<test::Probe>() : nullptr;
}

std::string WalkerLabel(engine::World& world) {
    const test::Probe* probe = Walker(world);
    return probe ? probe->label : "(none)";
}

TEST(SharedAssets, ASecondWorldAndARestartReadNothingAgainYetBuildTheirOwnObjects) {
    const SharedRoot files;
    const auto store = std::make_shared<engine::SharedAssets>();
    test::HeadlessWorld first(files.Options(store));
    ASSERT_TRUE(first.Scenes().LoadSceneNow("Arena"));
    EXPECT_EQ(first.Assets().FilesRead(), 4u);  // scene, template, controller, clip

    test::HeadlessWorld second(files.Options(store));
    ASSERT_TRUE(second.Scenes().LoadSceneNow("Arena"));
    ASSERT_TRUE(second.Scenes().LoadSceneNow("Arena"));  // a restart
    EXPECT_EQ(second.Assets().FilesRead(), 0u);
    EXPECT_EQ(second.Assets().FindTemplate("Walker"), first.Assets().FindTemplate("Walker"));
    EXPECT_EQ(second.Assets().Find<engine::AnimationClip>("Step"), first.Assets().Find<engine::AnimationClip>("Step"));

    // The objects are each World's own: changing one leaves the other as the file says.
    ASSERT_NE(Walker(first), nullptr);
    Walker(first)->label = "changed";
    EXPECT_EQ(WalkerLabel(second), "1");
}

TEST(SharedAssets, ARefusedLoadLeavesNothingInTheStore) {
    const SharedRoot files;
    files.Write("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchType"}]})");
    files.Write("scenes/Refused.json",
                R"({"objects": [{"name": "Walker", "template": "Walker"}, {"name": "B", "template": "Broken"}]})");
    files.Write("scenes/Unparsable.json", R"({"objects": [)");
    const auto store = std::make_shared<engine::SharedAssets>();
    test::HeadlessWorld world(files.Options(store));
    const std::size_t made = store->Size();                // what the game makes in code as the World starts
    EXPECT_FALSE(world.Scenes().LoadSceneNow("Refused"));  // Walker and its clip loaded, then Broken failed
    EXPECT_FALSE(world.Scenes().LoadSceneNow("Unparsable"));
    EXPECT_FALSE(world.Instantiate("Broken", {}, {}));
    EXPECT_EQ(store->Size(), made);

    // The same files in a load that is accepted are shared.
    EXPECT_TRUE(world.Scenes().LoadSceneNow("Arena"));
    EXPECT_TRUE(store->Contains("scene:" + (files.root / "scenes/Arena.json").string()));
    EXPECT_FALSE(store->Contains("template:" + (files.root / "templates/Broken.json").string()));
}

// An edit is seen by the next World whether it changes the file's size and date or, written in
// the same instant as the read at the same size, only its bytes.
TEST(SharedAssets, AnEditedFileIsReadAgain) {
    struct Case {
        const char* what;
        bool dated;  // the original dated an hour back, so its stamp alone vouched for it
        const char* label;
    };
    for (const Case c : {Case{"dated, then edited to a new size", true, "edited"},
                         Case{"written now, then edited at the same size", false, "2"}}) {
        SCOPED_TRACE(c.what);
        const SharedRoot files;
        if (!c.dated) files.Edit("templates/Walker.json", test::ReadFile(files.root / "templates/Walker.json"));
        const auto store = std::make_shared<engine::SharedAssets>();
        {
            test::HeadlessWorld first(files.Options(store));
            ASSERT_TRUE(first.Scenes().LoadSceneNow("Arena"));
        }
        std::string text = test::ReadFile(files.root / "templates/Walker.json");
        text.replace(text.find("\"1\""), 3, std::string("\"") + c.label + "\"");
        files.Edit("templates/Walker.json", text);

        test::HeadlessWorld second(files.Options(store));
        ASSERT_TRUE(second.Scenes().LoadSceneNow("Arena"));
        EXPECT_EQ(WalkerLabel(second), c.label);
    }
}

TEST(SharedAssets, TwoAssetRootsKeepTheirOwnFilesOfOneName) {
    const SharedRoot one("one"), other("other");
    const auto store = std::make_shared<engine::SharedAssets>();
    test::HeadlessWorld a(one.Options(store));
    test::HeadlessWorld b(other.Options(store));
    const std::size_t made = store->Size();
    ASSERT_TRUE(a.Scenes().LoadSceneNow("Arena"));
    ASSERT_TRUE(b.Scenes().LoadSceneNow("Arena"));
    EXPECT_EQ(WalkerLabel(a), "one");
    EXPECT_EQ(WalkerLabel(b), "other");
    EXPECT_EQ(b.Assets().FilesRead(), 4u);
    EXPECT_EQ(store->Size(), made + 8);
}

// What a shared entry stands for is checked against the World asking: its own file size limit,
// and for a controller, the clips that World finds by the names the controller uses.
TEST(SharedAssets, ASharedEntryHoldsOnlyWhereTheAskingWorldWouldAcceptIt) {
    const SharedRoot files;
    const auto store = std::make_shared<engine::SharedAssets>();
    test::HeadlessWorld first(files.Options(store));
    ASSERT_TRUE(first.Scenes().LoadSceneNow("Arena"));

    test::HeadlessWorld limited(files.Options(store));
    limited.Assets().SetMaxFileBytes(8);
    EXPECT_FALSE(limited.Scenes().LoadSceneNow("Arena"));

    test::HeadlessWorld ownClip(files.Options(store));
    auto clip = std::make_shared<engine::AnimationClip>("Step");
    ownClip.Assets().Add<engine::AnimationClip>("Step", std::shared_ptr<const engine::AnimationClip>(clip));
    auto controller = ownClip.Assets().Find<engine::AnimatorController>("Walk");
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(controller, first.Assets().Find<engine::AnimatorController>("Walk"));
    EXPECT_EQ(controller->layers.front().states.front().clip, clip);
}

// A World built from what another shared plays exactly as one that read every file itself.
TEST(SharedAssets, AnArenaFromTheStorePlaysFrameForFrameAsOneReadFromFiles) {
    const auto store = std::make_shared<engine::SharedAssets>();
    auto play = [&store] {
        engine::WorldOptions options = test::Options();
        options.seed = 3;
        options.sharedAssets = store;
        game::GameManager::instance = {};
        test::HeadlessWorld world(std::move(options));
        std::vector<std::uint64_t> hashes;
        if (!world.Scenes().LoadSceneNow("Map2")) return hashes;
        for (int frame = 0; frame < 600; ++frame) {
            world.Frame(1.0 / 60.0);
            hashes.push_back(game::GameStateHash(world));
        }
        game::GameManager::instance = {};
        return hashes;
    };
    const std::vector<std::uint64_t> cold = play();
    const std::size_t shared = store->Size();
    const std::vector<std::uint64_t> warm = play();
    ASSERT_EQ(cold.size(), 600u);
    EXPECT_GT(shared, 50u);  // the arena's scene, templates, clips, controllers and sounds
    EXPECT_EQ(warm, cold);
}

}  // namespace
