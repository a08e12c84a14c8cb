// The weight of shots and blasts is for the eye only: the drawn view kicks and shakes, brass flies,
// while the World's camera, which aims the weapons, and everything the replays hash stay as they were.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"
#include "game/autoplay/GameStateHash.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/Firearm.h"
#include "tests/game/PlayerRig.h"

namespace {

// The shipped player rig firing the rifle for half a second while a barrel goes off 6 m away.
// `still` wipes the view's kick and shake after every frame, as if there were none.
struct FiringRun {
    test::PlayerRig rig;
    std::vector<std::uint64_t> hashes;
    std::vector<engine::Quat> aims;
    std::vector<engine::Vec3> bulletVelocities;
    float mostKick = 0.0f, mostShake = 0.0f;

    explicit FiringRun(bool still) {
        engine::World& world = rig.world;
        engine::Ref<engine::GameObject> barrel = world.Instantiate("ExplosiveBarrel", {6.0f, 0.6f, 3.0f},
                                                                   engine::math::kIdentity);
        rig.world.Step(12);
        barrel->GetComponent<game::ExplosiveBarrelScript>()->explode = true;
        world.VirtualInput().SetButtonDown("Fire");
        for (int frame = 0; frame < 30; ++frame) {
            rig.world.Step();
            const engine::ViewShake& shake = world.Render().Shake();
            mostKick = std::max(mostKick, -shake.KickAngles().x);
            mostShake = std::max(mostShake, shake.Amount());
            if (still) world.Render().Shake().Clear();
            hashes.push_back(game::GameStateHash(world));
            aims.push_back(world.Render().MainCamera()->GetTransform().Rotation());
        }
        for (const auto& object : world.Objects())
            if (object->Name() == "Bullet" && !object->IsDestroyed())
                bulletVelocities.push_back(object->GetComponent<engine::Rigidbody>()->Velocity());
    }
};

TEST(ViewKick, KickAndShakeNeverMoveTheWorldCameraOrWhatItAims) {
    FiringRun kicked(false), still(true);
    EXPECT_GT(kicked.mostKick, 0.3f) << "the rifle's shots kick the drawn view up";
    EXPECT_GT(kicked.mostShake, 0.2f) << "the barrel under 7 m away shakes it";
    // Frame for frame the same World: camera, bullets, healths, every pose.
    EXPECT_EQ(kicked.hashes, still.hashes);
    ASSERT_EQ(kicked.aims.size(), still.aims.size());
    for (std::size_t i = 0; i < kicked.aims.size(); ++i) EXPECT_EQ(kicked.aims[i], still.aims[i]) << "frame " << i;
    EXPECT_EQ(kicked.bulletVelocities, still.bulletVelocities);
    EXPECT_FALSE(kicked.bulletVelocities.empty());
    // With no look input the camera never turned at all: the kick did not reach it.
    for (const engine::Quat& aim : kicked.aims) EXPECT_EQ(aim, kicked.aims.front());
}

// How strongly each weapon kicks, the shotgun and the launchers hardest, and that it springs back.
TEST(ViewKick, HeavyWeaponsKickHarderAndTheViewComesBack) {
    struct Case {
        const char* weapon;
        float atLeast, atMost;  // degrees of the first shot's peak
    };
    const Case cases[] = {{"AutomaticRifle", 0.5f, 1.2f},
                          {"PumpShotgun", 3.0f, 5.0f},
                          {"GrenadeLauncher", 3.0f, 5.0f},
                          {"RocketLauncher", 3.5f, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        test::HeadlessWorld world;
        auto weapon = world.Instantiate(c.weapon, engine::Vec3(0.0f), engine::math::kIdentity);
        ASSERT_TRUE(weapon);
        world.Step(30);
        auto* firearm = weapon->GetComponent<game::Firearm>();
        ASSERT_TRUE(firearm);
        firearm->fireRate = 100.0f;  // ready at once, whatever its own rate
        const int before = firearm->currentAmmo;
        // Whichever trigger the weapon has.
        world.VirtualInput().SetButtonDown("Fire");
        world.Input().QueueMouseButton(0, true);
        float peak = 0.0f;
        for (int frame = 0; frame < 8; ++frame) {
            world.Step();
            peak = std::max(peak, -world.Render().Shake().KickAngles().x);
            if (firearm->currentAmmo < before) {
                world.VirtualInput().SetButtonUp("Fire");
                world.Input().QueueMouseButton(0, false);
            }
        }
        ASSERT_LT(firearm->currentAmmo, before) << "it fired";
        EXPECT_GE(peak, c.atLeast);
        EXPECT_LE(peak, c.atMost);
        world.Step(30);
        EXPECT_TRUE(world.Render().Shake().Still()) << "half a second later the view is back";
    }
}

// Each shot throws one piece of brass out of the port to the weapon's right and up; it comes to
// rest on its floor and is gone after its moment there. The casing's body still drops.
TEST(ShotWeight, EachShotThrowsBrassThatRestsAMomentThenGoes) {
    test::HeadlessWorld world;
    auto weapon = world.Instantiate("AutomaticRifle", engine::Vec3(0.0f), engine::math::kIdentity);
    ASSERT_TRUE(weapon);
    world.Step(10);
    world.VirtualInput().SetButtonDown("Fire");
    world.Step();
    world.VirtualInput().SetButtonUp("Fire");
    const auto brass = world.Render().LooseParticles();
    ASSERT_EQ(brass.size(), 1u);
    EXPECT_EQ(brass[0].look, engine::ParticleLook::Chunk);
    EXPECT_GT(brass[0].velocity.x, 0.5f) << "out to the right";
    EXPECT_GT(brass[0].velocity.y, 0.5f) << "and up";
    world.Step(90);
    ASSERT_EQ(world.Render().LooseParticles().size(), 1u) << "still there after a second and a half";
    const engine::Particle& resting = world.Render().LooseParticles()[0];
    EXPECT_NEAR(resting.position.y, resting.floor, 0.01f) << "on its floor";
    EXPECT_LT(glm::length(resting.velocity), 0.3f) << "at rest";
    world.Step(120);
    EXPECT_TRUE(world.Render().LooseParticles().empty()) << "gone after its moment";
}

}  // namespace
