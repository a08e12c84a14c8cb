#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Graphics.h"
#include "game/enemies/HeliHealth.h"
#include "game/guns/AutoAimGun.h"
#include "support/TestWorld.h"
#include "tests/game/BossTestSupport.h"

namespace {

using engine::Vec3;

// The shipped helicopter, created at a height east of the origin and started.
struct HelicopterFixture : ::testing::Test {
    test::HeadlessWorld world;
    test::ManagerSlot manager{world};
    engine::Ref<engine::GameObject> heli;
    game::HeliHealth* health = nullptr;

    void SetUp() override {
        heli = world.Instantiate("Helicopter", Vec3(10.0f, 20.0f, 0.0f), engine::math::kIdentity);
        ASSERT_TRUE(heli) << test::Problems(world);
        health = heli->GetComponent<game::HeliHealth>();
        ASSERT_NE(health, nullptr);
        world.Step();  // starts
    }

    // A collider of the given tag, as the trigger step is handed it.
    engine::BoxCollider& Intruder(const std::string& tag) {
        engine::GameObject& o = world.CreateObject("Intruder " + tag);
        o.SetTag(tag);
        o.GetTransform().SetPosition(Vec3(0.0f, -50.0f, 0.0f));
        return o.AddComponent<engine::BoxCollider>();
    }
};

TEST_F(HelicopterFixture, TemplateRegistersOnceAndCirclesTheOriginCounterClockwise) {
    EXPECT_EQ(manager->helicopters.size(), 1u);
    EXPECT_EQ(test::ClipPlays(world, "HeliRotor"), 1);
    EXPECT_TRUE(health->IsAlive());
    EXPECT_EQ(health->currentHealth, 100);

    // 18 degrees a second from its first frame: a quarter circle in 5 s carries (10, y, 0) to (0, y, 10).
    while (world.Time().time < 5.0 - 1e-6) world.Step();
    const Vec3 p = heli->GetTransform().Position();
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.y, 20.0f, 1e-3f);
    EXPECT_NEAR(p.z, 10.0f, 0.01f);
    EXPECT_NEAR(std::hypot(p.x, p.z), 10.0f, 1e-3f);
    EXPECT_NEAR(heli->GetTransform().EulerAngles().y, 270.0f, 0.5f);  // turned with its path
    EXPECT_EQ(manager->helicopters.size(), 1u);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0) << test::Problems(world);

    world.Time().timeScale = 0.0f;
    world.Step(30);
    EXPECT_EQ(heli->GetTransform().Position(), p);
}

// Trigger entries in sequence: the first half second, the cool-down, the tag and game over.
TEST_F(HelicopterFixture, TriggerHitsCountOnlyAfterTheCoolDownFromBossCollidersBeforeGameOver) {
    struct Entry {
        float afterSeconds;  // since the previous entry (the first: since the helicopter started)
        const char* tag;
        bool gameOver;
        int healthAfter;
    };
    const Entry entries[] = {
        {0.40f, "boss", false, 100},                               // inside the first 0.5 s: timer starts at 0
        {0.15f, "boss", false, 80},                                // 0.55 s in: counts and resets the timer
        {0.40f, "boss", false, 80},                                // cool-down
        {0.15f, "Boss", false, 80},                                // cool-down over, but the tag is exact
        {0.00f, "Player", false, 80}, {0.00f, "boss", false, 60},  // the misses left the timer running
        {0.60f, "boss", true, 60},                                 // game over stops the trigger path
    };
    int line = 0;
    for (const Entry& e : entries) {
        const double until = world.Time().time + e.afterSeconds;
        while (world.Time().time < until - 1e-6) world.Step();
        manager->gameOver = e.gameOver;
        health->OnTriggerEnter(Intruder(e.tag));
        EXPECT_EQ(health->currentHealth, e.healthAfter) << "entry " << line << " (" << e.tag << ")";
        ++line;
    }
}

TEST_F(HelicopterFixture, DeathIsReportedOnceStopsTheGunThenFallsAndIsRemoved) {
    auto* gun = heli->GetComponentInChildren<game::HeavyMachingun>();
    auto* slider = heli->GetComponentInChildren<engine::Slider>();
    ASSERT_NE(gun, nullptr);
    for (int i = 0; i < 4; ++i) health->takeHit();
    EXPECT_EQ(health->currentHealth, 20);
    EXPECT_TRUE(manager->killedHelicopters.empty());
    EXPECT_FLOAT_EQ(slider->Value(), 20.0f);

    health->takeHit();
    EXPECT_EQ(manager->killedHelicopters.size(), 1u);
    EXPECT_FALSE(health->IsAlive());
    EXPECT_FALSE(gun->Enabled());
    EXPECT_FALSE(health->boxCollider->Enabled());
    EXPECT_TRUE(health->rb->isKinematic);

    // Hits and kills after death: the registry relies on one report per helicopter.
    health->takeHit();
    health->takeHit2();
    health->killEnemy();
    health->killEnemy2();
    EXPECT_EQ(manager->killedHelicopters.size(), 1u);
    EXPECT_EQ(health->currentHealth, 0);

    // One second at its height (still circling), then 2 s of falling at 4 m/s, then gone.
    const double killedAt = world.Time().time;
    const Vec3 before = heli->GetTransform().Position();
    while (world.Time().time - killedAt < 0.95) world.Step();
    EXPECT_NEAR(heli->GetTransform().Position().y, 20.0f, 1e-4f);
    EXPECT_NE(heli->GetTransform().Position().x, before.x);
    float lastHeight = 0.0f;
    const int frames = test::FramesUntil(
        world,
        [&] {
            if (!heli) return true;
            lastHeight = heli->GetTransform().Position().y;
            return false;
        },
        200);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(world.Time().time - killedAt, 3.0, 0.02);
    EXPECT_NEAR(lastHeight, 12.0f, 0.15f);  // dropped 8
    EXPECT_EQ(manager->killedHelicopters.size(), 1u);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0) << test::Problems(world);
}

TEST_F(HelicopterFixture, ItsGunShootsDownAtABossTargetUntilTheKillingHit) {
    engine::GameObject& boss = world.CreateObject("Boss");
    boss.SetTag("boss");
    boss.GetTransform().SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    // The next search finds it and the frame after fires; the second shot, a second later,
    // leaves from a gun that has turned its reversed barrel onto the boss.
    world.RunFor(1.6);
    const int shots = test::ClipPlays(world, "HeavyMachingunShot");
    EXPECT_EQ(shots, 2);
    std::vector<engine::GameObject*> bullets;
    world.FindObjectsWithTag("Weapon", bullets);
    ASSERT_FALSE(bullets.empty());
    EXPECT_LT(bullets.back()->GetComponent<engine::Rigidbody>()->Velocity().y, -300.0f);  // toward the boss below

    health->takeHit2();
    world.RunFor(2.0);
    EXPECT_EQ(test::ClipPlays(world, "HeavyMachingunShot"), shots);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0) << test::Problems(world);
}

TEST_F(HelicopterFixture, OneExplosionKillsAndTheSliderShowsTheRawHealth) {
    health->takeHit2();
    EXPECT_EQ(health->currentHealth, -100);
    EXPECT_FLOAT_EQ(heli->GetComponentInChildren<engine::Slider>()->Value(), -100.0f);
    EXPECT_EQ(manager->killedHelicopters.size(), 1u);
}

}  // namespace
