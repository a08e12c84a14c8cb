// What the game keeps for the player between runs (the best level, the settings panel's
// changes), that headless runs keep nothing, and the pause when the window loses focus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/platform/PlayerFiles.h"
#include "engine/platform/Progress.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"
#include "game/GameTest.h"
#include "game/frontend/Menus.h"
#include "game/frontend/SettingsMenu.h"
#include "game/hud/CombatHud.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// A shipped scene in a World whose data folder is a private temporary one (none: `keep` false).
struct ArenaRun {
    // Clears the shared instance first, so no manager from an earlier test can be taken for this
    // run's. With `keep` false the player folders stay as test::Options() gives them, and `dir` is
    // not used.
    explicit ArenaRun(const test::TempDir& dir, bool keep = true) {
        game::GameManager::instance = {};
        engine::WorldOptions options = test::Options();
        if (keep) options.playerFolders = engine::FoldersAt(dir.Path().string());
        world = std::make_unique<test::HeadlessWorld>(std::move(options));
    }
    // The world goes first, so that its objects are destroyed while `instance` is still as they
    // left it. Clearing it afterwards keeps the next test from seeing a manager of a world that is
    // gone.
    ~ArenaRun() {
        world.reset();
        game::GameManager::instance = {};
    }
    // Loads the scene at once and runs one frame before reading `instance`. The reference belongs
    // to that scene's manager, so a test that quits or restarts must call this again or go through
    // `instance`.
    game::GameManager& Arena(const std::string& scene) {
        EXPECT_TRUE(world->Scenes().LoadSceneNow(scene));
        world->Step();
        return *game::GameManager::instance;
    }
    // Calls the button component itself, so neither layout nor pointer position matters. The
    // ASSERT returns from this helper only: a wrong path marks the test failed, but the caller
    // goes on.
    void Click(const std::string& path) {
        auto* button = test::Object(*world, path).GetComponent<engine::Button>();
        ASSERT_TRUE(button) << path;
        button->Click();
    }
    std::unique_ptr<test::HeadlessWorld> world;
};

// Reads the folder through a Progress of its own, so the answer comes from what was written to
// disk and not from the memory of a running world. The echo is off to keep its log out of the test
// output.
int BestIn(const test::TempDir& dir, const std::string& arena) {
    engine::Log log;
    log.echoToStderr = false;
    engine::PlayerFiles files(engine::FoldersAt(dir.Path().string()));
    return engine::Progress(files, log).BestLevel(arena);
}

// Each way of ending a run is played twice over one folder: first from level 7, which must reach
// the file, then from level 3, which must not replace it.
TEST(BestLevel, IsKeptWheneverAnArenaRunEnds) {
    struct Case {
        const char* what;
        const char* arena;
        // A plain function pointer is enough because the lambdas capture nothing. They find the
        // manager through the run or `instance`, as it does not exist yet when the table is built.
        void (*end)(ArenaRun&);
    };
    const Case cases[] = {
        {"game over", "Map2", [](ArenaRun&) { game::GameManager::instance->PlayerHit(0); }},
        {"quit from the pause panel", "Map1", [](ArenaRun& r) { r.Click("Canvas/PausePanel/Quit"); }},
        {"restart after game over", "Map2",
         [](ArenaRun& r) {
             game::GameManager::instance->PlayerHit(0);
             game::GameManager::instance->Level = 7;  // the run's own level counts, whenever it ends
             r.Click("Canvas/GameOverPanel/Restart");
         }},
        {"restart that loads nothing", "Map1", [](ArenaRun&) { game::GameManager::instance->Restart(); }},
        {"the game-over menu's own quit", "Map2",
         [](ArenaRun& r) { test::Get<game::GameOverMenu>(*r.world, "GameOverMenu").Quit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case: several cases share Map2, and a 7 left by one would let the
        // next pass without saving anything.
        test::TempDir dir("best");
        {
            ArenaRun run(dir);
            run.Arena(c.arena).Level = 7;
            c.end(run);
            // Frames for the ending to play out, such as the scene change a quit asks for. The
            // block then closes the world, so BestIn looks at the folder with no run still using
            // it.
            run.world->Step(2);
            EXPECT_EQ(run.world->Log().Count(engine::LogLevel::Warning), 0);
        }
        EXPECT_EQ(BestIn(dir, c.arena), 7);
        {
            ArenaRun worse(dir);
            worse.Arena(c.arena).Level = 3;
            c.end(worse);
            worse.world->Step(2);
            // Asks the running world's own Progress, unlike the BestIn checks. A 7 here means that
            // this run read the file and that its own lower level did not take over.
            EXPECT_EQ(worse.world->Progress().BestLevel(c.arena), 7) << "the next run reads it";
        }
        EXPECT_EQ(BestIn(dir, c.arena), 7) << "a worse run keeps the best";
    }
}

// The game-over summary reads the kept best: the better of it and this run's level.
TEST(BestLevel, TheSummaryShowsTheKeptBest) {
    test::TempDir dir("summary");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // BestIn reads it. The ASSERT below then proves the handwritten text is understood before any
    // summary is judged.
    std::ofstream(dir / "progress.json") << R"({"version": 1, "bestLevel": {"Map2": 7}})";
    ASSERT_EQ(BestIn(dir, "Map2"), 7);
    // The order matters, as both runs share the folder. Level 3 against the kept 7 shows 7 and
    // leaves it; level 9 then beats it and is marked new. The other way round, 9 would be kept
    // first and the level 3 run would show 9.
    const struct {
        int level;
        const char* best;
    } cases[] = {{3, "Best level here: 7"}, {9, "Best level here: 9 (new best)"}};
    for (const auto& c : cases) {
        ArenaRun run(dir);
        run.Arena("Map2").Level = c.level;
        game::GameManager::instance->PlayerHit(0);
        run.world->Step(2);
        EXPECT_EQ(test::Get<game::CombatHud>(*run.world, "CombatHud").summaryBest->GetText(), c.best);
    }
    // The folder holds a best by now, but this run is not given it. The summary must show the
    // dash, not a number from the file or the level just played.
    ArenaRun none(dir, false);
    none.Arena("Map2");
    game::GameManager::instance->PlayerHit(0);
    none.world->Step(2);
    EXPECT_EQ(test::Get<game::CombatHud>(*none.world, "CombatHud").summaryBest->GetText(), "Best level here: \u2014")
        << "nothing kept without a folder";
}

// Headless runs, tests and the bot have no folder unless given one: with HOME and the XDG
// folders pointing at an empty folder, a whole run that ends leaves it empty.
TEST(BestLevel, HeadlessRunsKeepNothingWithoutAFolder) {
    test::TempDir home("home");
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // `value` stays empty for a variable that was not set, which the restoring loop needs to tell
    // apart from one set to an empty string.
    Saved saved[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_CACHE_HOME", {}}, {"HORDE_DATA_DIR", {}}};
    for (Saved& s : saved) {
        // The value is copied into a string before the variable is changed, since the pointer from
        // getenv may not survive setenv. Each replacement path lies below `home` and does not
        // exist yet, so anything created there shows up in the final check. HORDE_DATA_DIR is
        // removed instead, so that one set in the calling shell cannot reach the run.
        if (const char* v = std::getenv(s.name)) s.value = v;
        if (std::string(s.name) == "HORDE_DATA_DIR") ::unsetenv(s.name);
        else ::setenv(s.name, (home.Path() / s.name).c_str(), 1);
    }
    {
        ArenaRun run(home, false);
        run.Arena("Map2").Level = 4;
        engine::Settings& settings = run.world->Settings();
        settings.Set(*engine::FindSetting("masterVolume"), 0.3f);
        std::string error;
        EXPECT_TRUE(settings.Save(error)) << "nothing to keep is no failure";
        game::GameManager::instance->PlayerHit(0);
        run.Click("Canvas/GameOverPanel/Quit");
        run.world->Step(3);
        EXPECT_EQ(run.world->Progress().BestLevel("Map2"), 4) << "the run still knows its best";
    }
    // The environment belongs to the whole test process, so it must be put back for later tests.
    // The steps above use EXPECT, because an ASSERT in the test body would return before this
    // loop.
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    }
    // Looked at after the world is destroyed, so a write made while shutting down would be caught
    // too.
    EXPECT_TRUE(fs::is_empty(home.Path()));
}

TEST(FocusLoss, PausesARunningArenaAsThePauseButtonDoes) {
    test::TempDir dir("focus");
    ArenaRun run(dir, false);
    test::HeadlessWorld& world = *run.world;
    game::GameManager& manager = run.Arena("Map2");
    world.Application().FocusLost();
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 0.0f);
    EXPECT_TRUE(manager.MainMenuPause->ActiveSelf());
    // Taken after the frame that handled the loss. The comparison is exact on purpose: with a time
    // scale of 0 the ten frames must add nothing at all, not just very little.
    const double frozen = world.Time().time;
    world.Step(10);
    EXPECT_EQ(world.Time().time, frozen) << "the frame of the loss already stands still";

    world.Application().FocusLost();  // paused already: nothing more happens
    world.Step();
    // One Continue must bring the scale back to 1. That would fail if the second loss had stored
    // the paused 0 as the scale to return to.
    run.Click("Canvas/PausePanel/Continue");
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FALSE(manager.MainMenuPause->ActiveSelf());

    // Over: the game-over panel stays alone.
    manager.PlayerHit(0);
    world.Step();
    world.Application().FocusLost();
    world.Step();
    // The member names mislead: MainMenuPause is the panel that pausing shows, and PauseMenu is
    // the one that game over shows.
    EXPECT_FALSE(manager.MainMenuPause->ActiveSelf());
    EXPECT_TRUE(manager.PauseMenu->ActiveSelf());

    // The menu has no arena to pause; a manager destroyed by a restart that loads nothing neither.
    manager.Quit();
    // `manager` must not be used from here on, since the scene it belongs to is replaced by the
    // menu.
    world.Step(2);
    world.Application().FocusLost();
    world.Step();
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Menu");
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    game::GameManager& next = run.Arena("Map1");
    next.Restart();
    world.Step();
    world.Application().FocusLost();
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    // Counts over the whole test, so an error logged by any of the focus losses above fails it,
    // including those with no arena to pause.
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

// The panel from the pause panel: a drag on a slider sets the setting once it ends, a button
// steps a choice, Esc steps back a page, and what changed is in the file when it closes.
TEST(SettingsPanel, ChangesFromThePausePanelAreAppliedAndKept) {
    test::TempDir dir("panel");
    {
        ArenaRun run(dir);
        test::HeadlessWorld& world = *run.world;
        run.Arena("Map2");
        run.Click("Canvas/PauseButton");
        world.Step();
        run.Click("Canvas/PausePanel/Settings");
        world.Step();
        auto& menu = test::Get<game::SettingsMenu>(world, "SettingsPanel");
        ASSERT_TRUE(menu.IsOpen());

        engine::ScreenRect bar;
        ASSERT_TRUE(world.Ui().GetScreenRect(test::Object(world, "SettingsPanel/Page/Look/EffectsVolume/Bar"), bar));
        const float y = bar.Center().y;
        // Pressing at 90% and dragging to 40% keeps the two results far apart, so a slider that
        // only followed the press would fail. Down, move and up share pointer id 1, which makes
        // them one drag.
        world.Ui().PointerDown(1, bar.min.x + bar.size.x * 0.9f, y);
        world.Ui().PointerMove(1, bar.min.x + bar.size.x * 0.4f, y);
        world.Step(2);
        EXPECT_NEAR(world.Settings().Values().effectsVolume, 0.4f, 0.03f) << "applied while dragging";
        EXPECT_NEAR(world.Audio().Volumes().effects, 0.4f, 0.03f);
        EXPECT_FALSE(fs::exists(dir / "settings.json")) << "not written in the middle of a drag";
        world.Ui().PointerUp(1, bar.min.x + bar.size.x * 0.4f, y);
        world.Step();
        // A match on the start of the number: 0.4 or 0.41 passes, 0.39 does not.
        EXPECT_NE(ReadFile(dir / "settings.json").find("\"effectsVolume\": 0.4"), std::string::npos);
        EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Look/EffectsVolume/Value").GetText(), "40%");
        run.Click("SettingsPanel/Page/Look/GraphicsQuality/Button");
        world.Step();
        EXPECT_EQ(world.Settings().Values().graphicsQuality, engine::GraphicsQuality::Low) << "Auto steps to Low";
        EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Look/GraphicsQuality/Button/Label").GetText(),
                  "Low");

        run.Click("SettingsPanel/Page/Buttons/Next");
        world.Step();
        run.Click("SettingsPanel/Page/Interface/Palette/Button");
        run.Click("SettingsPanel/Page/Interface/LeftHanded/Button");
        world.Step();
        EXPECT_EQ(world.Settings().Values().palette, engine::Palette::ColourBlind);
        EXPECT_TRUE(world.Ui().Screen().mirrored) << "the control layout mirrored";
        EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Interface/Palette/Button/Label").GetText(),
                  "Colour-blind safe");

        run.Click("SettingsPanel/Page/Buttons/Controls");
        world.Step();
        world.Input().QueueKey(engine::Key::Escape, true);
        world.Step();
        // The key is released, with a frame in between, so that the second Escape counts as a new
        // press. The first press leaves the controls page; the second closes the panel.
        world.Input().QueueKey(engine::Key::Escape, false);
        world.Step();
        EXPECT_TRUE(test::Object(world, "SettingsPanel/Page").ActiveSelf()) << "Esc steps back to the settings";
        world.Input().QueueKey(engine::Key::Escape, true);
        world.Step();
        EXPECT_FALSE(menu.IsOpen());
        EXPECT_TRUE(test::Object(world, "Canvas/PausePanel").ActiveSelf()) << "the pause panel is still there";
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
    }
    // The next run starts with them.
    ArenaRun next(dir);
    next.world->Step();
    EXPECT_NEAR(next.world->Settings().Values().effectsVolume, 0.4f, 0.03f);
    EXPECT_EQ(next.world->Settings().Values().palette, engine::Palette::ColourBlind);
    EXPECT_TRUE(next.world->Settings().Values().leftHanded);
    EXPECT_EQ(next.world->Settings().Values().graphicsQuality, engine::GraphicsQuality::Low);
}

// The graphics row is made when the panel first opens, not with the scene: a run that never
// opens it has the objects (and so the state hash) it had before the row was added.
TEST(SettingsPanel, TheGraphicsRowIsMadeOnceWhenThePanelFirstOpens) {
    test::HeadlessWorld world;
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Map2"));
    world.Step();
    EXPECT_EQ(world.Find("SettingsPanel/Page/Look/GraphicsQuality"), nullptr);
    // Counted after the scene's first frame, so that the difference below is due to opening the
    // panel alone.
    const std::size_t before = world.ObjectCount();
    auto& menu = test::Get<game::SettingsMenu>(world, "SettingsPanel");
    menu.Open();
    world.Step();
    EXPECT_EQ(world.ObjectCount(), before + 4) << "the row, its label, its button and the button's label";
    EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Look/GraphicsQuality/Button/Label").GetText(), "Auto");
    // Closed and opened again with no frame in between; a row built on each opening would raise
    // the count to `before + 8`.
    menu.Close();
    menu.Open();
    world.Step();
    EXPECT_EQ(world.ObjectCount(), before + 4) << "made once";
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
}

// A flag's value shows marked as this run's, and a change to another setting saves the stored one.
TEST(SettingsPanel, FlagsShowAsThisRunsAndStayOutOfTheFile) {
    test::TempDir dir("flags");
    std::ofstream(dir / "settings.json") << R"({"version": 1, "lookSensitivity": 1.5})";
    game::GameManager::instance = {};
    engine::WorldOptions options = test::Options();
    options.playerFolders = engine::FoldersAt(dir.Path().string());
    // The flag's 3.0 differs from the stored 1.5, so each check below can tell which of the two it
    // sees.
    options.settingOverrides = {{"lookSensitivity", 3.0f}};
    test::HeadlessWorld world(std::move(options));
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Menu"));
    test::Get<game::SettingsMenu>(world, "SettingsPanel").Open();
    world.Step();
    EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Look/LookSensitivity/Value").GetText(), "3.00*");
    EXPECT_EQ(test::Get<engine::Text>(world, "SettingsPanel/Page/Buttons/Status").GetText(),
              "* set for this run by the command line");
    // Changing another setting is what makes the file be written. It must then hold 1.5 for the
    // sensitivity beside the new invertLook, while the running game goes on using 3.0.
    test::Get<game::SettingControl>(world, "SettingsPanel/Page/Look/InvertLook/Button").Next();
    world.Step();
    const std::string text = ReadFile(dir / "settings.json");
    EXPECT_NE(text.find("\"lookSensitivity\": 1.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"invertLook\": true"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(world.Settings().Values().lookSensitivity, 3.0f);
}

TEST(SettingsPanel, ARowNamingNoSettingIsALoadError) {
    test::HeadlessWorld world;
    // The key has to name a setting exactly: "volume" is refused although masterVolume and
    // effectsVolume exist. The message must give both the field and the bad key, and the failed
    // build must leave no objects behind.
    const std::string error = test::Build(world, R"({"objects": [
        {"name": "Row", "components": [{"type": "SettingControl", "key": "volume", "valueText": null}]}]})");
    EXPECT_NE(error.find("SettingControl.key"), std::string::npos) << error;
    EXPECT_NE(error.find("no setting 'volume'"), std::string::npos) << error;
    EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
