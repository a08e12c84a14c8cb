// The manager's lifecycle in a shipped arena: its single-instance slot and its controls.
#include "ArenaFixture.h"
#include "engine/core/World.h"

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

}  // namespace
