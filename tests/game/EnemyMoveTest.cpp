#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/EnemyArena.h"

namespace {

using enemies::Arena;
using enemies::Enemy;
using enemies::Kind;

struct MoveCase {
    Kind kind;
    const char* standDown;  // the trigger set every frame of game over
    const char* heavyHit;
};

const MoveCase kMoves[] = {
    {Kind::Zombie, "HeroDie", "takeHit"}, {Kind::Wolf, "idle", "takeHit"},      {Kind::Rhino, "idle", "takeHit2"},
    {Kind::Bull, "idle", "takeHit2"},     {Kind::Devil, "HeroDie", "takeHit2"},
};

float Off(engine::Vec3 a, engine::Vec3 b) { return glm::distance(a, b); }

TEST(EnemyMove, ChasesThePlayerEveryFrameThenStandsDownAtGameOver) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(enemies::NameOf(c.kind));
        Arena arena;
        Enemy e = arena.Spawn(c.kind);
        engine::Transform& player = arena.player->GetTransform();
        arena.world.Step();
        for (float x : {-6.0f, 0.0f, 7.5f}) {
            player.SetPosition({x, 0, 15});
            arena.world.Step();
            EXPECT_LT(Off(e.nav->Destination(), player.Position()), 0.2f);
        }
        const engine::Vec3 start = e.object->GetTransform().Position();
        arena.world.RunFor(1.0);
        EXPECT_GT(Off(e.object->GetTransform().Position(), start), 0.5f);  // the agent follows it

        // Game over: the last destination stays and the trigger comes again on every frame.
        arena.manager->gameOver = true;
        const engine::Vec3 last = e.nav->Destination();
        player.SetPosition({-10, 0, -10});
        arena.world.Step();
        EXPECT_EQ(e.State(), c.standDown);
        EXPECT_LT(Off(e.nav->Destination(), last), 1e-3f);
        EXPECT_TRUE(e.nav->Enabled());
        for (int frame = 0; frame < 3; ++frame) {
            e.anim->Play("Rest");
            arena.world.Step();
            EXPECT_EQ(e.State(), c.standDown) << "frame " << frame;
        }
        EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
    }
}

// The frame of a restart that loads nothing can still create an enemy; it starts after the
// manager is gone and must still find the player through it.
TEST(EnemyMove, AnEnemyStartingAfterTheManagerIsDestroyedStillChases) {
    Arena arena;
    arena.manager->SetEnabled(false);  // awake, but running no waves
    arena.manager->PauseMenu = &arena.world.CreateObject("GameOverPanel");
    arena.manager->GetGameObject().SetActive(true);
    arena.manager->Restart();  // no arena here to reload: the manager just goes
    arena.world.Step();
    ASSERT_FALSE(game::GameManager::instance);
    Enemy e = arena.Spawn(Kind::Zombie);
    arena.world.Step(2);
    EXPECT_LT(Off(e.nav->Destination(), arena.player->GetTransform().Position()), 0.2f);
    EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
}

TEST(EnemyMove, ADeadEnemyNeitherSteersNorStandsDown) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(enemies::NameOf(c.kind));
        Arena arena;
        Enemy e = arena.Spawn(c.kind);
        arena.world.Step();
        const engine::Vec3 chased = e.nav->Destination();
        ASSERT_TRUE(e.Call(c.heavyHit));
        arena.player->GetTransform().SetPosition({10, 0, -10});
        arena.world.Step();
        EXPECT_LT(Off(e.nav->Destination(), chased), 1e-3f);
        arena.manager->gameOver = true;
        e.anim->Play("Rest");
        arena.world.RunFor(0.5);
        EXPECT_EQ(e.State(), "Rest");
        EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
    }
}

TEST(EnemyMove, AmbientSoundsStartWithTheEnemyOnItsFirstAudioSource) {
    Arena arena;
    Enemy wolf = arena.Spawn(Kind::Wolf, {-5, 0, 0});
    wolf.audio->loop = false;
    Enemy rhino = arena.Spawn(Kind::Rhino, {5, 0, 0});
    Enemy bull = arena.Spawn(Kind::Bull, {0, 0, 5});
    arena.world.Step();
    EXPECT_EQ(arena.Plays("wolfSound"), 1);
    EXPECT_FALSE(wolf.audio->loop);  // loops only if the template's source does
    EXPECT_EQ(arena.Plays("RhinoSound"), 1);
    EXPECT_TRUE(rhino.audio->loop);
    EXPECT_EQ(arena.Plays("bullSnort"), 1);  // whatever clip the template gave it

    // The rhino's first attack takes over the same source, and its loop ends there.
    arena.player->GetTransform().SetPosition(rhino.object->GetTransform().Position());
    arena.world.Step();
    EXPECT_EQ(arena.Plays("Rhinoattack"), 1);
    EXPECT_EQ(rhino.audio->clip->Name(), "Rhinoattack");
    EXPECT_FALSE(rhino.audio->loop);
}

}  // namespace
