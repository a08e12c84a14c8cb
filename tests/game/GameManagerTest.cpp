// The manager's lifecycle in a shipped arena: its single-instance slot and its controls.
#include <filesystem>
#include <fstream>

#include "ArenaFixture.h"
#include "engine/core/World.h"
#include "support/TempDir.h"

namespace {

using game::GameManager;
using test::Arena;

TEST_F(Arena, ASecondManagerStandsDownAndLeavesTheFirstUntouched) {
    GameManager& first = Load("Map2");
    first.Level = 3;
    first.gameOver = true;
    const std::size_t enemies = first.enemies.size();
    engine::GameObject& other = world.CreateObject("SecondManager");
    other.AddComponent<GameManager>();  // wakes at once: the slot is taken, so it destroys itself
    engine::Ref<engine::GameObject> otherRef(&other);
    world.Step(2);
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(GameManager::instance.Get(), &first);
    EXPECT_EQ(first.Level, 3);
    EXPECT_TRUE(first.gameOver);
    EXPECT_EQ(first.enemies.size(), enemies);
    EXPECT_EQ(Problems(), "");
}

TEST_F(Arena, RestartingTheOtherArenaLoadsNothingAndEndsTheWaves) {
    GameManager& manager = Load("Map2");
    engine::Ref<engine::GameObject> panel = manager.PauseMenu;  // the game-over panel
    panel->SetActive(true);
    manager.Restart2();  // the Map1 control, pressed in Map2
    world.Step(2);
    EXPECT_FALSE(GameManager::instance) << "the manager is destroyed";
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");
    EXPECT_FALSE(panel->ActiveSelf());
    std::vector<engine::GameObject*> zombies;
    RunFor(20.0);  // the director would have made several by now
    world.FindObjectsWithTag("Target", zombies);
    EXPECT_TRUE(zombies.empty());
    EXPECT_EQ(manager.Level, 1);
}

TEST_F(Arena, QuitGoesToTheMenuAndStartsTimeAgain) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        GameManager::instance = {};
        GameManager& manager = Load(scene);
        manager.Pause();
        EXPECT_EQ(world.Time().timeScale, 0.0f);
        manager.Quit();
        world.Step();
        EXPECT_EQ(world.Scenes().ActiveSceneName(), "Menu");
        EXPECT_EQ(world.Time().timeScale, 1.0f);
        EXPECT_FALSE(GameManager::instance);
        EXPECT_EQ(Problems(), "");
    }
}

// A scene file whose manager's director would draw from a spawn-point list with no point in it
// is refused when it loads, with the place of the list; which lists count depends on the scene
// the manager would run in. The scene that was there stays.
TEST(GameManagerLoad, AnArenaWithoutSpawnPointsForItsDirectorIsRefused) {
    struct Case {
        const char* what;
        const char* scene;
        const char* fields;              // the manager's spawn lists, as written
        std::vector<std::string> parts;  // of the one error; none when the scene loads
    };
    const std::vector<Case> cases = {
        {"Map2 with no wolf spawn points",
         "Map2",
         R"("spawnpoints": ["P"],
           "wolfSpawnPoints": [])",
         {"Map2.json:3: Manager: GameManager.wolfSpawnPoints: is empty", "scene 'Map2'", "wolves"}},
        {"Map2 with only null zombie spawn points",
         "Map2",
         R"("spawnpoints": [null], "wolfSpawnPoints": ["P"])",
         {"Map2.json:2: Manager: GameManager.spawnpoints: holds only null"}},
        {"Map1 with no zombie spawn points",
         "Map1",
         R"("spawnpoints": [])",
         {"Map1.json:2: Manager: GameManager.spawnpoints: is empty", "zombies"}},
        {"another scene whose manager never names its spawn points",
         "Yard",
         R"("player": null)",
         {"Yard.json:2: Manager: GameManager.spawnpoints: is empty"}},
        {"Map1 needs no wolf spawn points", "Map1", R"("spawnpoints": ["P"], "wolfSpawnPoints": [])", {}},
        {"Map2 with both", "Map2", R"("spawnpoints": ["P"], "wolfSpawnPoints": ["P"])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::GameManager::instance = {};
        test::TempDir dir("manager-load");
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Keep.json") << R"({"objects": [{"name": "Keeper"}]})";
        std::ofstream(dir / "scenes" / (std::string(c.scene) + ".json"))
            << "{\"objects\": [{\"name\": \"P\"},\n{\"name\": \"Manager\", \"components\": [{\"type\": \"GameManager\", "
            << c.fields << "}]}]}";
        test::HeadlessWorld world(test::Options(dir.Path().string()));
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Keep"));
        const bool loaded = world.Scenes().LoadSceneNow(c.scene);
        EXPECT_EQ(loaded, c.parts.empty());
        if (loaded) {
            EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
            continue;
        }
        ASSERT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
        const std::string& line = world.Log().Entries().back().text;
        for (const std::string& part : c.parts)
            EXPECT_NE(line.find(part), std::string::npos) << line << "\n lacks: " << part;
        EXPECT_EQ(world.Scenes().ActiveSceneName(), "Keep");
        EXPECT_NE(world.Find("Keeper"), nullptr);
        EXPECT_EQ(world.Find("Manager"), nullptr);
        EXPECT_FALSE(game::GameManager::instance);
    }
    game::GameManager::instance = {};
}

}  // namespace
