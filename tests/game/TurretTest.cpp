#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/guns/AutoAimGun.h"
#include "support/TestWorld.h"
#include "tests/game/BossTestSupport.h"

namespace {

using engine::Vec3;

// The shipped turret at the origin, started; candidates are bare tagged objects.
struct TurretFixture : ::testing::Test {
    test::HeadlessWorld world;
    test::ManagerSlot manager{world};
    engine::Ref<engine::GameObject> turretObject;
    game::Turret2* turret = nullptr;
    double firstSearch = 0.0;

    void SetUp() override {
        turretObject = world.Instantiate("Turret", Vec3(0.0f), engine::math::kIdentity);
        ASSERT_TRUE(turretObject) << test::Problems(world);
        turret = turretObject->GetComponent<game::Turret2>();
        ASSERT_NE(turret, nullptr);
        world.Step();  // starts: registers and runs the first search, over nothing yet
        firstSearch = world.Time().time;
    }

    engine::GameObject& Candidate(const std::string& name, Vec3 at, const std::string& tag = "Wolf") {
        engine::GameObject& o = world.CreateObject(name);
        o.SetTag(tag);
        o.GetTransform().SetPosition(at);
        return o;
    }

    // Steps until the next search has run (every 0.5 s of game time from the first).
    void StepPastNextSearch() {
        const double next = firstSearch + (std::floor((world.Time().time - firstSearch) / 0.5 + 1e-6) + 1.0) * 0.5;
        while (world.Time().time < next - 1e-6) world.Step();
    }

    const engine::GameObject* Target() const { return turret->target ? &turret->target->GetGameObject() : nullptr; }
};

TEST_F(TurretFixture, RegistersWhenCreatedAndShootsTheFirstTargetAtOnce) {
    ASSERT_EQ(manager->turrets.size(), 1u);
    EXPECT_EQ(manager->turrets[0].Get(), turret);
    engine::GameObject& wolf = Candidate("Wolf", Vec3(0.0f, 1.6f, 8.0f));
    StepPastNextSearch();
    EXPECT_EQ(Target(), &wolf);
    EXPECT_EQ(test::ClipPlays(world, "TurretShot"), 0);

    // The first frame after the search fires: sound, flash, bullet along the aim, casing.
    world.Step();
    EXPECT_EQ(test::ClipPlays(world, "TurretShot"), 1);
    EXPECT_GT(turretObject->GetComponentInChildren<engine::ParticleSystem>()->ParticleCount(), 0);
    EXPECT_TRUE(turret->muzzleflashLight->Enabled());
    std::vector<engine::GameObject*> shots;
    world.FindObjectsWithTag("PlayerWeapon", shots);
    ASSERT_EQ(shots.size(), 1u);
    const Vec3 velocity = shots[0]->GetComponent<engine::Rigidbody>()->Velocity();
    EXPECT_NEAR(glm::length(velocity), 400.0f, 0.5f);
    EXPECT_GT(velocity.z, 0.0f);  // toward the wolf, ahead of the turret
    EXPECT_NE(world.Find("GunCasing"), nullptr);

    world.Step(3);  // 0.02 s flash
    EXPECT_FALSE(turret->muzzleflashLight->Enabled());

    // One shot per second while it holds the target; the head has turned to face it.
    world.RunFor(1.0);
    EXPECT_EQ(test::ClipPlays(world, "TurretShot"), 2);
    // Aimed along the line from the turret's own origin, so the head tilts up a little.
    const Vec3 aim = turret->partToRotate->Forward();
    EXPECT_GT(glm::dot(aim, glm::normalize(wolf.GetTransform().Position())), 0.9999f);
    EXPECT_EQ(manager->turrets.size(), 1u);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0) << test::Problems(world);
}

TEST_F(TurretFixture, PicksTheNearestTaggedCandidateAndTheFirstFoundAmongEquals) {
    Candidate("Far", Vec3(0.0f, 0.0f, 12.0f));
    engine::GameObject& tieFirst = Candidate("TieFirst", Vec3(6.0f, 0.0f, 0.0f));
    Candidate("TieSecond", Vec3(0.0f, 0.0f, -6.0f));
    Candidate("NearButUntagged", Vec3(1.0f, 0.0f, 0.0f), "Target");
    StepPastNextSearch();
    EXPECT_EQ(Target(), &tieFirst);

    engine::GameObject& nearer = Candidate("Nearer", Vec3(0.0f, 3.0f, 0.0f));
    StepPastNextSearch();
    EXPECT_EQ(Target(), &nearer);
}

TEST_F(TurretFixture, RangeIsInclusiveAndATargetThatLeavesIsDroppedAtTheNextSearch) {
    struct Case {
        float distance;
        bool targeted;
    };
    for (const Case c : {Case{15.0f, true}, Case{15.001f, false}, Case{14.999f, true}}) {
        engine::GameObject& o = Candidate("Edge", Vec3(c.distance, 0.0f, 0.0f));
        StepPastNextSearch();
        EXPECT_EQ(Target() == &o, c.targeted) << "at " << c.distance;
        world.Destroy(o);
    }

    // Held, then moved out: kept until the search, then none, with the countdown frozen.
    engine::GameObject& wolf = Candidate("Wolf", Vec3(5.0f, 0.0f, 0.0f));
    StepPastNextSearch();
    ASSERT_EQ(Target(), &wolf);
    world.Step(2);
    wolf.GetTransform().SetPosition(Vec3(30.0f, 0.0f, 0.0f));
    world.Step();
    EXPECT_EQ(Target(), &wolf);
    StepPastNextSearch();
    EXPECT_EQ(Target(), nullptr);
    const float frozen = turret->fireCountdown;
    const engine::Quat pose = turret->partToRotate->Rotation();
    world.RunFor(1.0);
    EXPECT_EQ(turret->fireCountdown, frozen);
    EXPECT_EQ(turret->partToRotate->Rotation(), pose);
}

TEST_F(TurretFixture, RandomFlashModeFlashesOnlyOnDrawsOfOneWhileEveryShotSoundsAndFires) {
    turret->randomMuzzleflash = true;
    turret->fireRate = 20.0f;  // a shot every third frame
    // Long-lived particles, so each emission shows as a rise in the count.
    turret->muzzleParticles->startLifetime = 100.0f;
    turret->sparkParticles->startLifetime = 100.0f;
    Candidate("Wolf", Vec3(0.0f, 1.6f, 8.0f));
    StepPastNextSearch();
    auto* sparks = turret->sparkParticles.Get();
    int flashes = 0, sparkShots = 0;
    const int shotsBefore = test::ClipPlays(world, "TurretShot");
    for (int frame = 0; frame < 150; ++frame) {
        const int muzzleBefore = turret->muzzleParticles->ParticleCount();
        const int sparksBefore = sparks->ParticleCount();
        world.Step();
        EXPECT_GE(turret->randomMuzzleflashValue, 1);
        EXPECT_LT(turret->randomMuzzleflashValue, 5);
        if (turret->muzzleParticles->ParticleCount() > muzzleBefore) {
            ++flashes;
            EXPECT_EQ(turret->randomMuzzleflashValue, 1);
        }
        if (sparks->ParticleCount() > sparksBefore) ++sparkShots;
    }
    const int shots = test::ClipPlays(world, "TurretShot") - shotsBefore;
    EXPECT_GE(shots, 49);
    std::vector<engine::GameObject*> bullets;
    world.FindObjectsWithTag("PlayerWeapon", bullets);
    EXPECT_EQ(static_cast<int>(bullets.size()), shots);
    EXPECT_GT(flashes, 0);
    EXPECT_LT(flashes, shots / 2);
    EXPECT_EQ(sparkShots, flashes);
}

}  // namespace
