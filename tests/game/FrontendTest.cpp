/*
 * Checks the main menu, the game-over menu and some small scene behaviours in worlds that run
 * without a window or sound device. Menu tests load the shipped menu from a temporary folder with
 * small arenas beside it, while others build a scene from inline JSON or load a shipped one. Input
 * or a direct call comes first, then a step lets it take effect, and the outcome is read from the
 * scene name, object states, time scale, log and recorded audio events. Scene changes asked for by
 * the menus are only requests until the end of a frame, so a step must come between the press and
 * the check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"
#include "game/GameTest.h"
#include "game/frontend/FrontendSounds.h"
#include "game/frontend/Menus.h"
#include "game/frontend/SceneBehaviours.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::NullAudioOutput;

// The shipped Menu beside a stand-in arena, so the menu's way out is tested on its own.
// The folder is the first base, so it is made before the World reads it and removed after.
struct MenuFolder {
    test::TempDir folder{"menu"};
};

// Fills the folder and returns its path in one call, so that it can run inside the constructor's
// initializer list, before the World opens the folder.
std::string MenuWithStandInArenas(const fs::path& root) {
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    fs::copy_file(fs::path(HORDE_ASSETS_DIR) / "scenes/Menu.json", root / "scenes/Menu.json",
                  fs::copy_options::overwrite_existing);
    for (const char* panel : {"SettingsPanel.json", "GraphicsQualityRow.json"})
        fs::copy_file(fs::path(HORDE_ASSETS_DIR) / "templates" / panel, root / "templates" / panel,
                      fs::copy_options::overwrite_existing);
    for (const char* arena : {"Map1.json", "Map2.json"})
        fs::copy_file(fs::path(HORDE_TEST_FIXTURES) / "extras/scenes/Map2.json", root / "scenes" / arena,
                      fs::copy_options::overwrite_existing);
    return root.string();
}

// Starts with the menu scene already loaded. The menu pointer is plain and does not follow the
// object's lifetime: once another scene replaces this one, it may be used only if the object was
// kept across the load.
struct MenuScene : MenuFolder, test::HeadlessWorld {
    MenuScene() : test::HeadlessWorld(test::Options(MenuWithStandInArenas(folder.Path()))) {
        EXPECT_TRUE(Scenes().LoadSceneNow("Menu"));
        menu = &test::Get<game::Menu>(*this, "MenuManager");
    }
    // Counts the click sounds recorded so far. Only one-shot plays of that clip count, so music or
    // looping sources cannot raise the number. The cast is there because Audio() is not const;
    // nothing is changed through it.
    int Clicks() const {
        int n = 0;
        for (const auto& e : const_cast<MenuScene*>(this)->Audio().Events())
            if (e.kind == NullAudioOutput::Kind::PlayOneShot && e.clip == game::kClickSound) ++n;
        return n;
    }
    game::Menu* menu = nullptr;
};

TEST(Menu, TwoTapsFromTheScriptReachTheSecondArena) {
    MenuScene world;
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(engine::InputScript::Load(HORDE_TEST_FIXTURES "/extras/menu-to-map2.txt", script, error)) << error;
    // The loop ends as soon as the scene changes, which makes the frame number below the frame of
    // the load. The cap of 40 ends the test if a tap misses its button.
    for (std::uint64_t f = 0; f < 40 && world.Scenes().ActiveSceneName() == "Menu"; ++f) {
        // Applied before the step, so that the scripted input belongs to the frame about to run.
        script.ApplyNext(world);
        world.Step();
    }
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");
    EXPECT_EQ(world.FrameNumber(), 31u);  // the load lands at the end of the frame of the tap
    EXPECT_NE(world.Find("ArenaStandIn"), nullptr);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(Menu, PlaymodeOpensThePanelAndEveryOperationClicks) {
    MenuScene world;
    engine::GameObject& cam1 = test::Object(world, "Cam1");
    world.menu->Playmode();
    EXPECT_FALSE(cam1.ActiveSelf());
    EXPECT_TRUE(test::Object(world, "Canvas/PlayModePanel").ActiveSelf());
    // The menu's source field must point to the component on its own object, not to some other
    // source in the scene.
    EXPECT_EQ(world.menu->audioSource.Get(), world.Find("MenuManager")->GetComponent<engine::AudioSource>());
    EXPECT_EQ(world.menu->audioSource->clip->Name(), game::kClickSound);
    world.menu->Quit();
    // Quit only raises a flag, so the world can still be stepped and its clicks counted.
    EXPECT_TRUE(world.Application().quitRequested);
    world.Step();
    // One click from Playmode and one from Quit.
    EXPECT_EQ(world.Clicks(), 2);
}

// Fingers on the menu at 1280x720: "Play" opens the arena panel, whose cards say what each arena
// holds; its "Back" closes it again, and the main panel takes taps as before.
TEST(Menu, TheArenaPanelsBackButtonReturnsToTheMainPanel) {
    MenuScene world;
    world.Ui().SetScreenSize(1280.0f, 720.0f);
    world.Step();
    engine::PointerTarget& screen = *world.VirtualInput().Pointers();
    // Taps the centre of a control as a finger would. It first checks that the control found at
    // that point is the one named, so a panel lying on top fails here with the path instead of as
    // a puzzling missed press. Down and up get a frame each.
    const auto tap = [&](const char* path) {
        engine::ScreenRect rect;
        EXPECT_TRUE(world.Ui().GetScreenRect(test::Object(world, path), rect)) << path;
        const engine::Vec2 at = rect.Center();
        EXPECT_EQ(world.Ui().ControlAt(at), test::Object(world, path).GetComponent<engine::UiControl>())
            << path << " takes the finger";
        screen.PointerDown(1, at.x, at.y);
        world.Step();
        screen.PointerUp(1, at.x, at.y);
        world.Step();
    };
    engine::GameObject& panel = test::Object(world, "Canvas/PlayModePanel");
    engine::GameObject& cam1 = test::Object(world, "Cam1");
    tap("Canvas/MainPanel/Play");
    // Fatal on failure, since the taps that follow need the open panel.
    ASSERT_TRUE(panel.ActiveSelf());
    EXPECT_EQ(test::Get<engine::Text>(world, "Canvas/PlayModePanel/Map1/Holds").text, "Zombies and bosses");
    EXPECT_EQ(test::Get<engine::Text>(world, "Canvas/PlayModePanel/Map2/Holds").text,
              "Zombies, wolves, bosses and the rhino");

    tap("Canvas/PlayModePanel/Back");
    EXPECT_FALSE(panel.ActiveSelf()) << "back to the main panel";
    EXPECT_TRUE(cam1.ActiveSelf()) << "as it was before Play";
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Menu");
    // Play and Back, one click each.
    EXPECT_EQ(world.Clicks(), 2);
    tap("Canvas/MainPanel/Play");
    EXPECT_TRUE(panel.ActiveSelf()) << "and the main panel works again";
    tap("Canvas/PlayModePanel/Map2");
    // No extra step is needed: the frames inside the tap also carry out the load.
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");
}

TEST(Menu, BattleLeavesOnlyFromTheMenuSceneAndAlwaysClicks) {
    MenuScene world;
    world.menu->Battle2();
    // The call returns with the menu scene still active; the switch comes in the next step.
    EXPECT_TRUE(world.Scenes().LoadPending());  // requested, and the click in the same call
    world.Step();
    EXPECT_EQ(world.Clicks(), 1);
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");

    // A menu object that outlived the load, pressed in an arena: a click and nothing else.
    MenuScene other;
    // Exempts the object from being destroyed with its scene, so other.menu is still valid in
    // Map1.
    other.DontDestroyOnLoad(*other.Find("MenuManager"));
    ASSERT_TRUE(other.Scenes().LoadSceneNow("Map1"));
    other.menu->Battle();
    EXPECT_FALSE(other.Scenes().LoadPending());
    other.Step();
    EXPECT_EQ(other.Scenes().ActiveSceneName(), "Map1");
    EXPECT_EQ(other.Clicks(), 1);
}

struct Arena : test::HeadlessWorld {
    game::GameManager& manager = test::StandInManager(*this);
    game::GameOverMenu* gameOver = nullptr;
    Arena() {
        // Build returns its error text, so an empty string means that the scene was made.
        EXPECT_EQ(test::Build(*this, R"({"objects": [
          {"name": "GameOverPanel", "active": false},
          {"name": "GameOverMenu", "components": [{"type": "GameOverMenu", "PauseMenu": "GameOverPanel"}]}]})"),
                  "");
        gameOver = Find("GameOverMenu")->GetComponent<game::GameOverMenu>();
    }
    // The instance slot is static and outlives this world. Clearing it keeps a later test from
    // finding the old manager; this runs before the base class takes the world down.
    ~Arena() { game::GameManager::instance.Reset(); }
};

TEST(GameOverMenu, HoldsTimeAtZeroFromGameOverAndItsQuitReturnsToTheMenuRunning) {
    Arena a;
    engine::Ref<engine::GameObject> panel(a.gameOver->PauseMenu);
    // A few ordinary frames first, to show that the menu leaves the panel and the time scale alone
    // until the flag is set.
    a.Step(3);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(a.Time().timeScale, 1.0f);
    a.manager.gameOver = true;
    a.Step();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(a.Time().timeScale, 0.0f);
    a.Time().timeScale = 1.0f;  // from elsewhere, without leaving: play stays stopped
    a.Step();
    EXPECT_EQ(a.Time().timeScale, 0.0f);

    // The load destroys the manager, which leaves the plain reference in the fixture unusable. A
    // Ref turns false instead, so it can be tested afterwards.
    engine::Ref<game::GameManager> manager(&a.manager);
    a.gameOver->Quit();
    a.Step();  // the Update after the press keeps time running
    EXPECT_EQ(a.Scenes().ActiveSceneName(), "Menu");
    EXPECT_EQ(a.Time().timeScale, 1.0f);
    EXPECT_FALSE(manager);  // so the next arena's manager takes charge with a fresh flag
}

// The object in the Running field is the one shown at the start, and Fire3 hides it in favour of
// the other. StopRun swaps them back, and a second StopRun must not toggle them again.
TEST(HideAndSee, FireThreeAndStopRunSwapTheObjectsAndRepeatsChangeNothing) {
    struct Case {
        const char* what;
        std::vector<std::vector<const char*>> presses;  // one frame each
        bool running, notRunning;
    };
    const Case cases[] = {
        {"untouched until a press", {}, true, false},
        {"Fire3", {{"Fire3"}}, false, true},
        {"both in one frame: Fire3 wins", {{"Fire3", "StopRun"}}, false, true},
        {"StopRun twice after Fire3", {{"Fire3"}, {"StopRun"}, {"StopRun"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessWorld world;
        ASSERT_EQ(test::Build(world, R"({"objects": [{"name": "Run"}, {"name": "Walk", "active": false},
            {"name": "Toggle", "components": [{"type": "HideAndSee", "Running": "Run", "isNotRunning": "Walk"}]}]})"),
                  "");
        auto& toggle = test::Get<game::HideAndSee>(world, "Toggle");
        world.Step();
        for (const auto& frame : c.presses) {
            for (const char* b : frame) world.VirtualInput().SetButtonDown(b);
            world.Step();
            // The release gets its own frame. Without it the second StopRun in a row would not be
            // a new press.
            for (const char* b : frame) world.VirtualInput().SetButtonUp(b);
            world.Step();
        }
        EXPECT_EQ(toggle.Running->ActiveSelf(), c.running);
        EXPECT_EQ(toggle.isNotRunning->ActiveSelf(), c.notRunning);
    }
}

TEST(SceneBehaviours, TheShowcaseRunsCleanWithLightTurningLabelMirroredAndStateSounds) {
    test::HeadlessWorld world;
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Showcase"));
    engine::GameObject& lamp = test::Object(world, "LampRig");
    const float yaw = lamp.GetTransform().EulerAngles().y;
    world.Input().QueueKey(engine::Key::LeftArrow, true);
    world.Step(30);
    world.Input().QueueKey(engine::Key::LeftArrow, false);
    // Adding 360 before fmod keeps the turn positive when the yaw wraps: from 340 to 30 gives 30 -
    // 340 + 360 = 50, and from 10 to 60 gives 410, which also comes down to 50.
    EXPECT_NEAR(std::fmod(lamp.GetTransform().EulerAngles().y - yaw + 360.0f, 360.0f), 50.0f, 0.05f);

    // Long enough for the sentinel to go through both states more than once, as the sound counts
    // below require.
    world.RunFor(6.0);
    engine::GameObject& label = test::Object(world, "SentinelLabel");
    EXPECT_EQ(label.GetTransform().LocalScale(), engine::Vec3(-1, 1, 1));
    const engine::Vec3 toCamera = glm::normalize(test::Object(world, "MainCamera").GetTransform().Position() -
                                                 label.GetTransform().Position());
    // Above 0.999 the label's forward axis is within about 2.6 degrees of the direction to the
    // camera.
    EXPECT_GT(glm::dot(label.GetTransform().Forward(), toCamera), 0.999f);

    // Idle and Strike alternate; each entry starts its sound from the beginning on the sentinel.
    int footsteps = 0, swooshes = 0;
    for (const auto& e : world.Audio().Events()) {
        // Only full plays on the sentinel's own source count, so one-shots and other objects'
        // sounds are left out.
        if (e.kind != NullAudioOutput::Kind::Play || e.source != "Sentinel") continue;
        // The comparison adds 1 when the clip matches and 0 when it does not.
        footsteps += e.clip == game::kFootstepSound;
        swooshes += e.clip == game::kSwooshSound;
    }
    EXPECT_GE(footsteps, 2);  // the first entry and at least one re-entry
    EXPECT_GE(swooshes, 2);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
}

TEST(SceneBehaviours, PlaySoundScriptRestartsItsClipOnEveryEntryAndRefusesUnknownSettings) {
    test::HeadlessWorld world;
    engine::Ref<engine::GameObject> sentinel = world.Instantiate("KeyboardCharacter", {0, 0, 0},
                                                                 engine::math::kIdentity);
    auto& source = sentinel->AddComponent<engine::AudioSource>();
    // Switched off so that a playing source can only be the work of the animator state's hook.
    source.playOnAwake = false;
    auto& animator = sentinel->AddComponent<engine::Animator>();
    animator.controller = world.Assets().Find<engine::AnimatorController>("Sentinel");
    // The controller was assigned after the component had been added, so the animator is bound
    // again before the first step.
    animator.Rebind();
    world.Step(3);
    ASSERT_TRUE(source.IsPlaying());
    // The clip must have moved on from its start, or the restart below could not be told from a
    // clip that never advanced.
    EXPECT_GT(source.Time(), 0.0f);
    animator.Play("Idle");  // re-entering the same state
    world.Step();
    EXPECT_EQ(source.clip->Name(), game::kFootstepSound);
    // A frame lasts about 0.0167 seconds, so a time under 0.02 means at most one frame has played
    // since the re-entry. A clip that had simply gone on would be well past that after the earlier
    // steps.
    EXPECT_LT(source.Time(), 0.02f);

    game::PlaySoundScript hook;
    engine::JsonParseResult bad = engine::ParseJson(R"({"type": "PlaySoundScript", "soundclip": "Footstep"})");
    // The least context that Configure accepts: it drops deferred references and finds no asset,
    // so the hook can be configured without a world.
    struct NoScene : engine::LoadContext {
        void DeferReference(const engine::JsonValue&, Assign) override {}
        std::shared_ptr<const void> FindAsset(std::type_index, const engine::JsonValue&) override { return nullptr; }
    } context;
    // A setting with an unknown name must raise a data error instead of being skipped, so a
    // misspelt key in a data file is noticed when it loads.
    EXPECT_THROW(hook.Configure(bad.value, context), engine::DataError);
}

}  // namespace
