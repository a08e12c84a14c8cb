// The game-over panel in a shipped arena: time stops, and its buttons get play going again.
#include "ArenaFixture.h"
#include "engine/core/World.h"

namespace {

using test::Arena;

TEST_F(Arena, GameOverStopsTimeAndRestartBringsBackAFreshRunningArena) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        game::GameManager::instance = {};
        game::GameManager& first = Load(scene);
        first.PlayerHit(0);
        world.Step(2);
        EXPECT_EQ(world.Time().timeScale, 0.0f);
        EXPECT_TRUE(Object("Canvas/GameOverPanel").ActiveSelf());

        Click("Canvas/GameOverPanel/Restart");
        world.Step(2);  // the click's frame, then the reloaded arena's first
        ASSERT_TRUE(game::GameManager::instance);
        EXPECT_NE(game::GameManager::instance.Get(), &first);
        EXPECT_FALSE(Manager().gameOver);
        EXPECT_EQ(Manager().Level, 1);
        EXPECT_EQ(world.Scenes().ActiveSceneName(), scene);
        EXPECT_EQ(world.Time().timeScale, 1.0f);  // not frozen by the old manager's flag
        const double before = world.Time().time;
        RunFor(1.0);
        EXPECT_NEAR(world.Time().time - before, 1.0, 0.02);
        EXPECT_EQ(Problems(), "");
    }
}

}  // namespace
