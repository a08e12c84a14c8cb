// The game manager and its wave directors, run headless through the shipped arenas and the real
// enemy templates. Enemies are killed by calling their hit operations, as weapons do.
#include <functional>
#include <vector>

#include "ArenaFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphics.h"
#include "game/enemies/EnemyHealth.h"

namespace {

using game::GameManager;
using test::Arena;

// Kills every registered enemy of the lists given, through the operation a bullet or an explosion runs.
void KillAll(GameManager& gm) {
    for (auto& z : gm.enemies)
        if (z && z->IsAlive()) z->takeHit();
    for (auto& w : gm.wolfs)
        if (w && w->IsAlive()) w->takeHit();
    for (auto& d : gm.devils)
        if (d && d->IsAlive()) d->takeHit2();
    for (auto& b : gm.bulls)
        if (b && b->IsAlive()) b->takeHit2();
    for (auto& r : gm.rhinos)
        if (r && r->IsAlive()) r->takeHit2();
}

// Every enemy kind registers once when it starts, and reports its death once, however many
// hits land after the killing one.
TEST_F(Arena, EachEnemyRegistersOnceAndReportsItsDeathOnce) {
    GameManager& gm = Load("Map2");
    gm.currentSpawnTime = -1e9f;  // keep the director from adding enemies of its own
    struct Case {
        const char* templ;
        std::function<std::size_t()> registered, killed;
        std::function<void(engine::GameObject&)> hit;  // one bullet
    };
    const std::vector<Case> cases = {
        {"Zombie", [&] { return gm.enemies.size(); }, [&] { return gm.killedEnemies.size(); },
         [](engine::GameObject& o) { o.GetComponent<game::EnemyHealth>()->takeHit2(); }},
        {"Wolf", [&] { return gm.wolfs.size(); }, [&] { return gm.killedWolfs.size(); },
         [](engine::GameObject& o) { o.GetComponent<game::WolfHealth>()->takeHit1(); }},
        {"Rhino", [&] { return gm.rhinos.size(); }, [&] { return gm.killedRhinos.size(); },
         [](engine::GameObject& o) { o.GetComponent<game::RhinoHealth>()->takeHit(); }},
        {"Bull", [&] { return gm.bulls.size(); }, [&] { return gm.killedBulls.size(); },
         [](engine::GameObject& o) { o.GetComponent<game::BullHealth>()->takeHit(); }},
        {"Devil", [&] { return gm.devils.size(); }, [&] { return gm.killedDevils.size(); },
         [](engine::GameObject& o) { o.GetComponent<game::DevilHealth>()->takeHit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        engine::GameObject& enemy = *world.Instantiate(c.templ, engine::Vec3(15, 0, 15), engine::math::kIdentity);
        EXPECT_EQ(c.registered(), 0u) << "registered before it started";
        world.Step();
        EXPECT_EQ(c.registered(), 1u);
        for (int i = 0; i < 4; ++i) c.hit(enemy);
        EXPECT_EQ(c.killed(), 0u) << "dead after four bullets";
        for (int i = 0; i < 3; ++i) c.hit(enemy);  // the fifth kills; the rest hit a corpse
        world.Step();
        EXPECT_EQ(c.killed(), 1u);
        EXPECT_EQ(c.registered(), 1u);
    }
    EXPECT_EQ(Problems(), "");
}

// The wave-end rule, from the registry counts alone: each row fills the lists (with empty
// entries, which the manager accepts) and runs the director for one wave-end window.
struct WaveRow {
    const char* name;
    const char* scene;
    int zombies, zombiesKilled, wolves, wolvesKilled, devils, bulls, rhinos, helicopters;
    bool levelsUp;
};

class WaveEnd : public Arena, public ::testing::WithParamInterface<WaveRow> {};

TEST_P(WaveEnd, LevelRisesOnlyWhenTheWaveIsDone) {
    const WaveRow& row = GetParam();
    GameManager& gm = Load(row.scene);
    auto fill = [](auto& list, int n) { list.resize(static_cast<std::size_t>(n)); };
    fill(gm.enemies, row.zombies);
    fill(gm.killedEnemies, row.zombiesKilled);
    fill(gm.wolfs, row.wolves);
    fill(gm.killedWolfs, row.wolvesKilled);
    fill(gm.devils, row.devils);
    fill(gm.bulls, row.bulls);
    fill(gm.rhinos, row.rhinos);
    fill(gm.helicopters, row.helicopters);
    RunFor(12.0);  // the first pass through the clock (~4 s), the 7 s wait, and a margin
    EXPECT_EQ(gm.Level, row.levelsUp ? 2 : 1);
    EXPECT_EQ(gm.enemies.empty(), row.levelsUp);
}

INSTANTIATE_TEST_SUITE_P(Registry, WaveEnd,
                         ::testing::Values(
                             // Map2: one zombie and one wolf per level 1, no boss.
                             WaveRow{"Map2_AllDead", "Map2", 1, 1, 1, 1, 0, 0, 0, 0, true},
                             WaveRow{"Map2_WolfAlive", "Map2", 1, 1, 1, 0, 0, 0, 0, 0, false},
                             WaveRow{"Map2_ZombieAlive", "Map2", 1, 0, 1, 1, 0, 0, 0, 0, false},
                             WaveRow{"Map2_DeathsOvershoot", "Map2", 2, 2, 1, 1, 0, 0, 0, 0, false},
                             WaveRow{"Map2_DevilAlive", "Map2", 1, 1, 1, 1, 1, 0, 0, 0, false},
                             WaveRow{"Map2_BullAlive", "Map2", 1, 1, 1, 1, 0, 1, 0, 0, false},
                             WaveRow{"Map2_RhinoAlive", "Map2", 1, 1, 1, 1, 0, 0, 1, 0, false},
                             WaveRow{"Map2_HelicopterAlive", "Map2", 1, 1, 1, 1, 0, 0, 0, 1, false},
                             // Map1: two zombies at level 1; wolves and the rhino are not its business.
                             WaveRow{"Map1_AllDead", "Map1", 2, 2, 0, 0, 0, 0, 0, 0, true},
                             WaveRow{"Map1_OneZombieAlive", "Map1", 2, 1, 0, 0, 0, 0, 0, 0, false},
                             WaveRow{"Map1_WolfAndRhinoAlive", "Map1", 2, 2, 1, 0, 0, 0, 1, 0, true},
                             WaveRow{"Map1_HelicopterAlive", "Map1", 2, 2, 0, 0, 0, 0, 0, 1, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Arena, PlayerHitPlaysTheHurtClipWhileAliveAndEndsTheGameAtZero) {
    struct Row {
        int hp;
        bool over;
    };
    for (const Row row : {Row{1, false}, Row{0, true}, Row{-5, true}}) {
        SCOPED_TRACE(row.hp);
        game::GameManager::instance = {};
        GameManager& gm = Load("Map2");
        ASSERT_TRUE(gm.GetHurt);
        EXPECT_EQ(gm.GetHurt->Name(), "PlayerHurt");  // the player's own hurt grunt
        const int before = Plays("PlayerHurt");
        gm.PlayerHit(row.hp);
        world.Step();
        EXPECT_EQ(gm.gameOver, row.over);
        EXPECT_EQ(gm.PauseMenu->ActiveSelf(), row.over);
        EXPECT_EQ(Plays("PlayerHurt") - before, row.over ? 0 : 1);
        if (!row.over) {
            EXPECT_FALSE(gm.audio->loop);
        }
    }
}

TEST_F(Arena, Map2LevelOneBringsOneZombieAndOneWolfThenLevelTwo) {
    GameManager& gm = Load("Map2");
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.size() == 1 && gm.wolfs.size() == 1; }, 6 * 60),
              0);
    EXPECT_NEAR(world.Time().time, 4.0, 0.2);  // the first creations, about 4 s in
    // Zombies come only at the spawn points before the last.
    const engine::Vec3 at = gm.enemies[0]->GetTransform().Position();
    bool atAllowedPoint = false;
    for (std::size_t i = 0; i + 1 < gm.spawnpoints.size(); ++i)
        atAllowedPoint |= glm::length(gm.spawnpoints[i]->GetTransform().Position() - at) < 1.0f;
    EXPECT_TRUE(atAllowedPoint);
    RunFor(5.0);
    EXPECT_EQ(gm.enemies.size(), 1u);
    EXPECT_EQ(gm.wolfs.size(), 1u);

    KillAll(gm);
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.empty(); }, 5 * 60),
              0);
    const double waveEnd = world.Time().time;
    EXPECT_EQ(gm.wolfs.size(), 0u);
    EXPECT_EQ(gm.killedWolfs.size(), 0u);
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.Level == 2; }, 9 * 60),
              0);
    EXPECT_NEAR(world.Time().time - waveEnd, 7.0, 0.05);
    EXPECT_EQ(gm.LevelText->text, "Level2");
    EXPECT_EQ(Plays("LevelUp"), 1);

    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.size() == 2 && gm.wolfs.size() == 2; }, 12 * 60),
              0);
    RunFor(6.0);
    EXPECT_EQ(gm.enemies.size(), 2u);
    EXPECT_EQ(gm.wolfs.size(), 2u);
    EXPECT_EQ(Problems(), "");
}

TEST_F(Arena, Map1WavesAreTwoZombiesThenFourAndNoWolves) {
    GameManager& gm = Load("Map1");
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.size() == 2; }, 12 * 60),
              0);
    RunFor(6.0);
    EXPECT_EQ(gm.enemies.size(), 2u);
    EXPECT_TRUE(gm.wolfs.empty());
    KillAll(gm);
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.Level == 2; }, 14 * 60),
              0);
    EXPECT_EQ(gm.LevelText->text, "Level2");
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.size() == 4; }, 20 * 60),
              0);
    RunFor(6.0);
    EXPECT_EQ(gm.enemies.size(), 4u);
    EXPECT_EQ(gm.currentLevel, 1);  // the Map2 counters stay where they started
    EXPECT_EQ(gm.wolfLevel, 1);
    EXPECT_EQ(Problems(), "");
}

// Spawn points that go during play are passed over, with one warning for the whole run: while
// one of the drawn range is left the zombies come there, then at the last point, and with none
// the director still runs (the wolves keep coming). Before, the pass and its restart chain ended.
TEST(WaveDirector, SpawnPointsThatAreGoneArePassedOverAndTheWavesGoOn) {
    struct Case {
        const char* what;
        std::vector<const char*> gone;  // of Spawn0 ... Spawn3; the draw reaches Spawn0 ... Spawn2
        const char* expected;           // where the zombies come, or null for nowhere
    };
    const std::vector<Case> cases = {
        {"one of the drawn range left", {"Spawn0", "Spawn1"}, "Spawn2"},
        {"only the last point left", {"Spawn0", "Spawn1", "Spawn2"}, "Spawn3"},
        {"every point gone", {"Spawn0", "Spawn1", "Spawn2", "Spawn3"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager::instance = {};
        test::HeadlessWorld world;
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Map2"));
        world.Step();
        GameManager& gm = *GameManager::instance;
        engine::Vec3 expected{0.0f};
        if (c.expected) expected = world.Find(std::string("SpawnPoints/") + c.expected)->GetTransform().Position();
        for (const char* name : c.gone) world.Destroy(*world.Find(std::string("SpawnPoints/") + name));
        world.Step();

        const auto warnings = [&] {
            int n = 0;
            for (const auto& e : world.Log().Entries())
                n += e.level == engine::LogLevel::Warning &&
                     e.text.find("GameManager.spawnpoints") != std::string::npos;
            return n;
        };
        // The newest zombie, seen in the frame after it was placed (before it walks off).
        const auto newestAtExpected = [&] {
            return glm::length(gm.enemies.back()->GetTransform().Position() - expected) < 1.0f;
        };
        if (!c.expected) {
            world.Step(20 * 60);
            EXPECT_TRUE(gm.enemies.empty());
            EXPECT_EQ(gm.wolfs.size(), 1u) << "the wolf step still runs";
            EXPECT_LT(gm.currentSpawnTime, 5.0f) << "passes still reset the spawn clock";
        } else {
            ASSERT_GT(test::FramesUntil(
                          world, [&] { return gm.enemies.size() == 1; }, 6 * 60),
                      0);
            EXPECT_TRUE(newestAtExpected());
            KillAll(gm);
            // Level 2 draws twice more.
            ASSERT_GT(test::FramesUntil(
                          world, [&] { return gm.Level == 2 && gm.enemies.size() == 1; }, 30 * 60),
                      0);
            EXPECT_TRUE(newestAtExpected());
            ASSERT_GT(test::FramesUntil(
                          world, [&] { return gm.enemies.size() == 2; }, 6 * 60),
                      0);
            EXPECT_TRUE(newestAtExpected());
        }
        EXPECT_EQ(warnings(), 1);
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
    }
    GameManager::instance = {};
}

// Each boss comes at its first level, at its own spawn point. The wave's zombies and wolves are
// taken as already counted so that only the boss step acts.
TEST_F(Arena, BossesComeAtTheirLevels) {
    struct Row {
        int level;
        const char* tag;
        const char* spawnPoint;
        std::function<std::size_t(GameManager&)> registered;
    };
    const std::vector<Row> rows = {
        {5, "Devil", "DevilSpawnPoint", [](GameManager& gm) { return gm.devils.size(); }},
        {9, "Bull", "BullSpawnPoint", [](GameManager& gm) { return gm.bulls.size(); }},
        {14, "Helicopter", "HeliSpawnPoint", [](GameManager& gm) { return gm.helicopters.size(); }},
        {20, "Rhino", "RhinoSpawnPoint", [](GameManager& gm) { return gm.rhinos.size(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        game::GameManager::instance = {};
        GameManager& gm = Load("Map2");
        gm.Level = gm.currentLevel = gm.wolfLevel = row.level;
        gm.enemies.resize(static_cast<std::size_t>(row.level));
        gm.wolfs.resize(static_cast<std::size_t>(row.level));
        ASSERT_GT(test::FramesUntil(
                      world, [&] { return world.FindWithTag(row.tag) != nullptr; }, 10 * 60),
                  0);
        const engine::Vec3 at = world.FindWithTag(row.tag)->GetTransform().Position();
        EXPECT_LT(glm::length(at - Object(row.spawnPoint).GetTransform().Position()), 0.01f);
        world.Step();
        EXPECT_EQ(row.registered(gm), 1u);
        if (row.level == 5) {
            EXPECT_EQ(Plays("DevilSpawn"), 1);
        }
        if (row.level == 9) {  // the turret joins in the bull's pass
            engine::GameObject* turret = world.Find("Turret");
            ASSERT_TRUE(turret);
            EXPECT_EQ(gm.turrets.size(), 1u);
            EXPECT_LT(
                glm::length(turret->GetTransform().Position() - Object("TurretSpawnPoint").GetTransform().Position()),
                0.01f);
        }
    }
}

TEST_F(Arena, PauseAndContinueStopAndRestoreGameTime) {
    GameManager& gm = Load("Map2");
    RunFor(1.0);
    Click("Canvas/PauseButton");
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 0.0f) << Problems();
    EXPECT_TRUE(gm.MainMenuPause->ActiveSelf());
    const double clock = gm.currentSpawnTime;
    RunFor(10.0);
    EXPECT_EQ(gm.currentSpawnTime, clock);
    EXPECT_TRUE(gm.enemies.empty()) << "the director ran while paused";
    Click("Canvas/PausePanel/Continue");
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FALSE(gm.MainMenuPause->ActiveSelf());
    EXPECT_GT(gm.currentSpawnTime, clock);
    // The first creations come 4 s of game time in, the paused 10 s not counted.
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return gm.enemies.size() == 1; }, 4 * 60),
              0);
}

// The game-over panel's restart reloads the arena with a fresh manager and brings time back.
TEST_F(Arena, RestartInMap2ReloadsAFreshManager) {
    GameManager& first = Load("Map2");
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return !first.enemies.empty(); }, 6 * 60),
              0);
    first.PlayerHit(0);
    world.Time().timeScale = 0.0f;  // as the game-over panel does
    Click("Canvas/GameOverPanel/Restart");
    world.Step();  // the load happens at the end of this frame
    world.Step();  // and the new manager starts in this one
    ASSERT_TRUE(GameManager::instance);
    GameManager& fresh = *GameManager::instance;
    EXPECT_NE(&fresh, &first);
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_EQ(fresh.Level, 1);
    EXPECT_FALSE(fresh.gameOver);
    EXPECT_TRUE(fresh.enemies.empty());
    EXPECT_FALSE(fresh.PauseMenu->ActiveSelf());
    // The new arena plays on: its first zombie comes about 4 s later.
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return fresh.enemies.size() == 1; }, 6 * 60),
              0);
    EXPECT_EQ(Problems(), "");
}

}  // namespace
