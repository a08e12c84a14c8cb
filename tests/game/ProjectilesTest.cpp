// Bullets, hand grenades and explosive props under real physics, from the shipped templates.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"
#include "game/enemies/EnemyHealth.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/BulletScript.h"
#include "game/weapons/Firearms.h"
#include "game/weapons/GrenadeScript.h"
#include "game/weapons/ProjectileScript.h"
#include "support/TestWorld.h"
#include "tests/game/BossTestSupport.h"

namespace {

// Destroyed objects can still be in the world's list, so they are skipped; otherwise a bullet or
// barrel that is already gone would be counted.
int CountNamed(const engine::World& world, const std::string& name) {
    int n = 0;
    for (const auto& object : world.Objects())
        if (object->Name() == name && !object->IsDestroyed()) ++n;
    return n;
}

// Returns the first live match in the world's object order, or null. The world keeps ownership, so
// don't hold the pointer past the object's removal.
engine::GameObject* FindNamed(const engine::World& world, const std::string& name) {
    for (const auto& object : world.Objects())
        if (object->Name() == name && !object->IsDestroyed()) return object.get();
    return nullptr;
}

// Filters on the Play kind because the same clip may also appear in events of other kinds.
int CountPlays(engine::World& world, const std::string& clip) {
    int n = 0;
    for (const auto& event : world.Audio().Events())
        if (event.clip == clip && event.kind == engine::NullAudioOutput::Kind::Play) ++n;
    return n;
}

// No Rigidbody is added, so the box stays where it is put. The size is the full extent: 1 deep at
// z = 20 puts the near face at 19.5.
engine::GameObject& StaticBox(engine::World& world, const char* name, const char* tag, engine::Vec3 at,
                              engine::Vec3 size) {
    engine::GameObject& box = world.CreateObject(name);
    box.SetTag(tag);
    box.GetTransform().SetPosition(at);
    box.AddComponent<engine::BoxCollider>().size = size;
    return box;
}

// Gravity is off on the body itself, so in an otherwise empty spot any velocity it gains comes
// from a blast. The collider is what lets the blast find it.
engine::Rigidbody& FloatingBody(engine::World& world, const char* name, engine::Vec3 at) {
    engine::GameObject& object = world.CreateObject(name);
    object.GetTransform().SetPosition(at);
    object.AddComponent<engine::SphereCollider>();
    auto& body = object.AddComponent<engine::Rigidbody>();
    body.useGravity = false;
    return body;
}

// A zombie's own health on a bare body tagged "Target", with two colliders the blast can both
// reach. Its health lasts every hit of a test; what it lost tells the hits (bullets 20, blasts 100).
// The parts it lacks (agent, animator, slider, sounds) only log at its start.
struct Zombie {
    static constexpr int kHealth = 10000;
    game::EnemyHealth* health = nullptr;
    // Meaningful only after the world has stepped, once the component has taken its current health
    // from startingHealth. One blast leaves 9900, so this gives 100.
    int Lost() const { return kHealth - health->currentHealth; }
};

// startingHealth is raised after the component is added but before the world steps, so the
// component's start already sees 10000. The second collider sits 1.2 units up on the same object,
// which would double the damage if a blast counted colliders instead of enemies.
Zombie MakeZombie(engine::World& world, engine::Vec3 at) {
    engine::GameObject& zombie = world.CreateObject("Zombie");
    zombie.SetTag("Target");
    zombie.GetTransform().SetPosition(at);
    zombie.AddComponent<engine::CapsuleCollider>();
    zombie.AddComponent<engine::SphereCollider>().center = engine::Vec3(0.0f, 1.2f, 0.0f);
    zombie.AddComponent<engine::Rigidbody>().useGravity = false;
    Zombie z;
    z.health = &zombie.AddComponent<game::EnemyHealth>();
    z.health->startingHealth = Zombie::kHealth;
    return z;
}

// Turns the bullet to face its flight and sets the velocity outright, so speed and direction don't
// depend on the weapon. The returned Ref turns false once the bullet is destroyed, which is how
// the tests see that it has gone.
engine::Ref<engine::GameObject> FireBullet(engine::World& world, engine::Vec3 from, engine::Vec3 velocity) {
    auto bullet = world.Instantiate("Bullet", from, engine::math::LookRotation(velocity));
    bullet->GetComponent<engine::Rigidbody>()->SetVelocity(velocity);
    return bullet;
}

}  // namespace

// At 400 units a second the bullet covers about 6.7 units per frame against a wall 1 unit thick,
// so the hit must also be found between two frame positions. It arrives after roughly 0.05 s, well
// inside the 0.3 s run.
TEST(Bullets, SurfaceTagSelectsTheImpactEffectFacingOutOfTheSurface) {
    struct Case {
        const char* tag;
        const char* effect;
    };
    const Case cases[] = {
        {"Blood", "BloodImpact"},       {"Metal", "MetalImpact"}, {"Dirt", "DirtImpact"},
        {"Concrete", "ConcreteImpact"}, {"Untagged", nullptr},
    };
    // Every effect is counted for every tag, so a wrong or additional effect fails as well as a
    // missing one. The null effect of "Untagged" expects zero of all four.
    const char* const effects[] = {"BloodImpact", "MetalImpact", "DirtImpact", "ConcreteImpact"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A new world for each tag keeps the marks of earlier cases out of the counts.
        test::HeadlessWorld world;
        StaticBox(world, "Wall", c.tag, engine::Vec3(0.0f, 0.0f, 20.0f), engine::Vec3(10.0f, 10.0f, 1.0f));
        auto bullet = FireBullet(world, engine::Vec3(0.0f), engine::Vec3(0.0f, 0.0f, 400.0f));
        world.RunFor(0.3);
        // The null test comes first because a std::string can't be built from null; building one
        // also compares the text rather than the pointers.
        for (const char* effect : effects)
            EXPECT_EQ(CountNamed(world, effect), c.effect && effect == std::string(c.effect) ? 1 : 0) << effect;
        EXPECT_FALSE(bullet);
        if (c.effect) {
            engine::GameObject* impact = FindNamed(world, c.effect);
            ASSERT_NE(impact, nullptr);
            // The bullet flies along +z, so the normal of the face it strikes, and with it the
            // effect's forward axis, is -z.
            EXPECT_NEAR(impact->GetTransform().Forward().z, -1.0f, 1e-3f);
            EXPECT_NEAR(impact->GetTransform().Position().z, 19.5f, 0.5f);
        }
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
    }
}

TEST(Bullets, AnEmptyImpactListLeavesNoMarkAndStillRemovesTheBullet) {
    test::HeadlessWorld world;
    StaticBox(world, "Wall", "Metal", engine::Vec3(0.0f, 0.0f, 20.0f), engine::Vec3(10.0f, 10.0f, 1.0f));
    auto bullet = FireBullet(world, engine::Vec3(0.0f), engine::Vec3(0.0f, 0.0f, 400.0f));
    // Emptied on this one bullet before the first step, so the impact finds a matching tag but
    // nothing to spawn.
    bullet->GetComponent<game::BulletScript>()->metalImpactPrefabs.clear();
    world.RunFor(0.3);
    EXPECT_FALSE(bullet);
    EXPECT_EQ(CountNamed(world, "MetalImpact"), 0);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(Bullets, ThePlayerBodyIsLoggedOnceAndPassedThrough) {
    test::HeadlessWorld world;
    StaticBox(world, "PlayerBody", "Player", engine::Vec3(0.0f, 0.0f, 10.0f), engine::Vec3(2.0f, 2.0f, 1.0f));
    auto bullet = FireBullet(world, engine::Vec3(0.0f), engine::Vec3(0.0f, 0.0f, 100.0f));
    // 100 units a second for 0.25 s is 25 units, and the body spans z = 9.5 to 10.5. A position
    // past 15 therefore shows the bullet went through, and the unchanged speed that the contact
    // didn't slow it.
    world.RunFor(0.25);
    ASSERT_TRUE(bullet);
    EXPECT_GT(bullet->GetTransform().Position().z, 15.0f);
    EXPECT_NEAR(bullet->GetComponent<engine::Rigidbody>()->Velocity().z, 100.0f, 1.0f);
    int warnings = 0;
    // Each comparison adds 0 or 1, so this counts the entries whose whole text matches.
    for (const auto& entry : world.Log().Entries()) warnings += entry.text == "Collides with player";
    EXPECT_EQ(warnings, 1);
}

TEST(Bullets, StrikingPropsSetsThemOffAndATargetIsHitOnce) {
    test::HeadlessWorld world;
    test::ManagerSlot manager{world};  // the zombies register at start
    // Without gravity the props and the zombie stay in their lanes at x = 0, 30 and -30, each
    // straight ahead of its own bullet.
    world.Physics().SetGravity(engine::Vec3(0.0f));
    auto barrel = world.Instantiate("ExplosiveBarrel", engine::Vec3(0.0f, 0.0f, 10.0f), engine::math::kIdentity);
    auto tank = world.Instantiate("GasTank", engine::Vec3(30.0f, 0.0f, 10.0f), engine::math::kIdentity);
    const Zombie zombie = MakeZombie(world, engine::Vec3(-30.0f, 0.0f, 10.0f));
    FireBullet(world, engine::Vec3(0.0f), engine::Vec3(0.0f, 0.0f, 400.0f));
    FireBullet(world, engine::Vec3(30.0f, 0.0f, 0.0f), engine::Vec3(0.0f, 0.0f, 400.0f));
    FireBullet(world, engine::Vec3(-30.0f, 0.0f, 0.0f), engine::Vec3(0.0f, 0.0f, 400.0f));
    // Three frames carry a bullet up to 20 units, enough to reach z = 10, yet end before the
    // barrel's own delay has removed it. A longer run could lose the objects whose flags are read
    // next.
    world.Step(3);
    ASSERT_TRUE(barrel);
    ASSERT_TRUE(tank);
    EXPECT_TRUE(barrel->GetComponent<game::ExplosiveBarrelScript>()->explode);
    EXPECT_TRUE(tank->GetComponent<game::GasTankScript>()->isHit);
    EXPECT_EQ(tank->GetComponent<game::GasTankScript>()->explosionTimer, 3.0f);  // a bullet leaves the fuse alone
    EXPECT_EQ(zombie.Lost(), 20);                                                // one bullet
    EXPECT_EQ(CountNamed(world, "Bullet"), 0);
}

TEST(Grenades, ThrownFromTheRifleItFliesForwardAndExplodesWithForce) {
    test::HeadlessWorld world;
    StaticBox(world, "Ground", "Dirt", engine::Vec3(0.0f, -0.5f, 0.0f), engine::Vec3(400.0f, 1.0f, 400.0f));
    auto rifle = world.Instantiate("AutomaticRifle", engine::Vec3(0.0f, 1.5f, 0.0f), engine::math::kIdentity);
    // Gives the rifle a frame to start before the button goes down; the press then lasts exactly
    // one frame.
    world.Step();
    world.VirtualInput().SetButtonDown("Grenade");
    world.Step();
    world.VirtualInput().SetButtonUp("Grenade");
    EXPECT_EQ(rifle->GetComponent<game::Firearm>()->anim->GetCurrentStateName(0), "GrenadeThrow");
    EXPECT_EQ(CountNamed(world, "Grenade"), 0);
    // The throw animation starts at once but the grenade appears later, so the wait is measured in
    // frames from the one after the press.
    const int frames = test::FramesUntil(
        world, [&] { return CountNamed(world, "Grenade") == 1; }, 60);
    // 0.35 s is 21 frames; the tolerance of 0.02 s admits 20 to 22.
    EXPECT_NEAR(frames / 60.0, 0.35, 0.02);
    engine::GameObject* grenade = FindNamed(world, "Grenade");
    ASSERT_NE(grenade, nullptr);
    world.RunFor(0.5);
    EXPECT_GT(grenade->GetTransform().Position().z, 2.0f);  // thrown along the spawn point's forward axis

    // With the half second above this makes 5.1 s since the grenade appeared, by which time its
    // fuse must have run out.
    world.RunFor(4.6);
    EXPECT_EQ(CountNamed(world, "Grenade"), 0);
    ASSERT_EQ(CountNamed(world, "Explosion"), 1);
    EXPECT_NEAR(FindNamed(world, "Explosion")->GetTransform().Position().y, 0.0f, 0.1f);  // on the ground below
    EXPECT_EQ(CountPlays(world, "Explosion"), 1);
    // The number of bounces depends on the physics, so only the first is required.
    EXPECT_GE(CountPlays(world, "GrenadeBounce"), 1);
}

TEST(Grenades, BlastHurtsEachEnemyInRangeOncePushesBodiesAndSetsOffProps) {
    test::HeadlessWorld world;
    test::ManagerSlot manager{world};  // the zombies register at start
    world.Physics().SetGravity(engine::Vec3(0.0f));
    auto grenade = world.Instantiate("Grenade", engine::Vec3(0.0f), engine::math::kIdentity);
    auto& script = *grenade->GetComponent<game::GrenadeScript>();
    script.throwForce = 0.0f;  // drawn at wake; cleared before the throw so the blast centre stays put
    script.grenadeTimer = 0.5f;
    // The distances bracket the blast's reach: targets at 10, 15 and 20 units must feel it, while
    // the crate at 30 and the zombie at 40 must not.
    const Zombie near1 = MakeZombie(world, engine::Vec3(10.0f, 0.0f, 0.0f));
    const Zombie near2 = MakeZombie(world, engine::Vec3(-20.0f, 0.0f, 0.0f));
    const Zombie far = MakeZombie(world, engine::Vec3(0.0f, 0.0f, 40.0f));
    engine::Rigidbody& inRange = FloatingBody(world, "Crate", engine::Vec3(0.0f, 0.0f, -15.0f));
    engine::Rigidbody& outOfRange = FloatingBody(world, "Crate", engine::Vec3(0.0f, 0.0f, -30.0f));
    auto tank = world.Instantiate("GasTank", engine::Vec3(0.0f, 0.0f, 20.0f), engine::math::kIdentity);

    // Ends just after the 0.5 s fuse. The blast cuts the tank's own fuse to 0.05 s, so running
    // much longer would remove the tank before it can be inspected.
    world.RunFor(0.55);
    EXPECT_FALSE(grenade);
    // Two colliders each inside the blast, one hit each.
    EXPECT_EQ(near1.Lost(), 100);
    EXPECT_EQ(near2.Lost(), 100);
    EXPECT_EQ(far.Lost(), 0);
    EXPECT_LT(inRange.Velocity().z, -0.1f);
    EXPECT_GT(inRange.Velocity().y, 0.0f);  // the upward modifier lifts
    // Exact equality holds because nothing else acts on this crate: no gravity, no contact and no
    // push.
    EXPECT_EQ(outOfRange.Velocity(), engine::Vec3(0.0f));
    ASSERT_TRUE(tank);
    EXPECT_TRUE(tank->GetComponent<game::GasTankScript>()->isHit);
    // The blast shortens the fuse from the template's 3 s, where a bullet only sets isHit.
    EXPECT_FLOAT_EQ(tank->GetComponent<game::GasTankScript>()->explosionTimer, 0.05f);
    // No ground within 50 units: no effect, but the blast still happened.
    EXPECT_EQ(CountNamed(world, "Explosion"), 0);
}

TEST(ExplosiveProps, BarrelChainSetsOffItsNeighboursOncePushingOnlyBodiesInRange) {
    test::HeadlessWorld world;
    world.Physics().SetGravity(engine::Vec3(0.0f));
    // The top of this slab is at y = -1, below the props, which gives the explosion effects a
    // surface to land on.
    StaticBox(world, "Ground", "Concrete", engine::Vec3(0.0f, -1.5f, 0.0f), engine::Vec3(400.0f, 1.0f, 400.0f));
    auto first = world.Instantiate("ExplosiveBarrel", engine::Vec3(0.0f), engine::math::kIdentity);
    auto second = world.Instantiate("ExplosiveBarrel", engine::Vec3(-10.0f, 0.0f, 0.0f), engine::math::kIdentity);
    auto tank = world.Instantiate("GasTank", engine::Vec3(0.0f, 0.0f, 5.0f), engine::math::kIdentity);
    engine::Rigidbody& inRange = FloatingBody(world, "Crate", engine::Vec3(0.0f, 0.0f, -8.0f));
    engine::Rigidbody& outOfRange = FloatingBody(world, "Crate", engine::Vec3(0.0f, 0.0f, -30.0f));
    world.Step();

    // Sets the barrel off through its flag, so the chain starts without a bullet and the later
    // blasts come from the props alone.
    first->GetComponent<game::ExplosiveBarrelScript>()->explode = true;
    // -1 means not yet gone. The check for a negative value in the loop keeps the first frame in
    // which each Ref turned false and ignores the later ones.
    double firstAt = -1.0, secondAt = -1.0, tankAt = -1.0;
    for (int frame = 0; frame < 120; ++frame) {
        world.Step();
        const double now = world.Time().time;
        if (!first && firstAt < 0) firstAt = now;
        if (!second && secondAt < 0) secondAt = now;
        if (!tank && tankAt < 0) tankAt = now;
    }
    ASSERT_GT(firstAt, 0.0);
    ASSERT_GT(secondAt, 0.0);
    ASSERT_GT(tankAt, 0.0);
    // The second barrel waits between 0.05 and 0.25 s. Times are read once per frame, so a frame
    // is allowed below and two above: 0.033 to 0.283 s.
    EXPECT_GE(secondAt - firstAt, 0.05 - 1.0 / 60);
    EXPECT_LE(secondAt - firstAt, 0.25 + 2.0 / 60);
    EXPECT_LE(tankAt - firstAt, 0.05 + 3.0 / 60);  // its fuse shortened by the blast

    // One wreck per barrel: the second blast reaches back to where the first stood and must not
    // set it off again.
    EXPECT_EQ(CountNamed(world, "DestroyedBarrel"), 2);
    EXPECT_EQ(CountNamed(world, "DestroyedGasTank"), 1);
    EXPECT_EQ(CountPlays(world, "GasTankExplosion"), 1);
    EXPECT_EQ(CountNamed(world, "Explosion"), 2);  // each barrel's on the ground below it
    EXPECT_LT(inRange.Velocity().z, -0.1f);
    EXPECT_EQ(outOfRange.Velocity(), engine::Vec3(0.0f));
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(ExplosiveProps, AHitGasTankSpinsFasterUpToItsBoundAndIsPushedAlongItsOwnDown) {
    test::HeadlessWorld world;
    world.Physics().SetGravity(engine::Vec3(0.0f));
    auto tank = world.Instantiate("GasTank", engine::Vec3(0.0f), engine::math::kIdentity);
    auto& script = *tank->GetComponent<game::GasTankScript>();
    // A low bound, so that the cap is reached well before the tank's 3 s fuse ends.
    script.maxRotationSpeed = 0.5f;
    world.Step();
    EXPECT_EQ(script.lightObject->intensity, 0.0f);
    script.isHit = true;
    world.Step(2);
    // Barely turned yet, so its own down is still the world's.
    EXPECT_LT(tank->GetComponent<engine::Rigidbody>()->Velocity().y, -0.01f);
    world.Step(10);
    // The value grows by the frame time, one per second: 2 + 10 frames since the hit give 12/60 =
    // 0.2, still under the bound.
    EXPECT_NEAR(script.randomRotationValue, 12.0f / 60.0f, 1e-4f);
    EXPECT_EQ(script.lightObject->intensity, 3.0f);
    EXPECT_TRUE(script.flameParticles->IsPlaying());
    // The flame sound starts once, although the tank has been hit for twelve frames.
    EXPECT_EQ(CountPlays(world, "GasTankFlame"), 1);
    EXPECT_GT(script.flameSound->pitch, 1.0f);
    world.Step(60);
    // Uncapped, 72 frames would have brought it to 1.2.
    EXPECT_FLOAT_EQ(script.randomRotationValue, 0.5f);
    // 1.2 s have passed since the hit, so two more make 3.2 s, just past the fuse.
    world.RunFor(2.0);
    EXPECT_FALSE(tank);
    EXPECT_EQ(CountNamed(world, "DestroyedGasTank"), 1);
}

TEST(LauncherProjectiles, OnlyTheEnemyStruckIsHurtAndPropsInRangeAreSetOffEitherWay) {
    struct Case {
        const char* what;
        // Also places the wall: at 0 the enemy stands in the line of fire and the wall moves aside
        // to x = 20; otherwise the wall blocks the line at z = 12 with the enemy 3 units beside
        // it.
        float enemyX;
        int hits;
    };
    const Case cases[] = {
        {"a wall beside the enemy", 3.0f, 0},
        {"the enemy itself", 0.0f, 1},  // once, though the blast reaches several colliders
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessWorld world;
        test::ManagerSlot manager{world};  // the zombies register at start
        world.Physics().SetGravity(engine::Vec3(0.0f));
        StaticBox(world, "Wall", "Untagged", engine::Vec3(c.enemyX == 0.0f ? 20.0f : 0.0f, 0.0f, 12.0f),
                  engine::Vec3(2.0f, 4.0f, 1.0f));
        const Zombie zombie = MakeZombie(world, engine::Vec3(c.enemyX, 0.0f, 10.0f));
        // Stands 4 units off the line of fire in both cases, close to the explosion, to show that
        // the blast alone costs an enemy nothing.
        const Zombie bystander = MakeZombie(world, engine::Vec3(-4.0f, 0.0f, 10.0f));
        // Some 35 units from the impact, yet still within the reach that sets props off.
        auto barrel = world.Instantiate("ExplosiveBarrel", engine::Vec3(30.0f, 0.0f, 30.0f), engine::math::kIdentity);
        engine::Ref<game::ExplosiveBarrelScript> barrelScript = barrel->GetComponent<game::ExplosiveBarrelScript>();
        auto projectile = world.Instantiate("LauncherGrenade", engine::Vec3(0.0f), engine::math::kIdentity);
        engine::Ref<game::ProjectileScript> held = projectile->GetComponent<game::ProjectileScript>();
        game::ProjectileScript& script = *held;  // the Ref keeps it readable after the projectile goes
        // These Refs are taken before the flight because, after striking an enemy, the projectile
        // may be gone when its renderer and body are checked.
        engine::Ref<engine::MeshRenderer> look = projectile->GetComponent<engine::MeshRenderer>();
        engine::Ref<engine::Rigidbody> body = projectile->GetComponent<engine::Rigidbody>();
        // Stops in the frame of the collision, so the checks below see the state at impact and not
        // after the removal delay.
        const int frames = test::FramesUntil(
            world, [&] { return script.hasCollided; }, 120);
        ASSERT_GT(frames, 0);
        EXPECT_EQ(zombie.Lost(), 100 * c.hits);
        EXPECT_EQ(bystander.Lost(), 0);
        EXPECT_TRUE(barrelScript->explode);  // read through the Ref: the barrel may be gone by now
        EXPECT_EQ(CountNamed(world, "Explosion"), 1);
        EXPECT_FALSE(look->Enabled());
        EXPECT_TRUE(body->isKinematic);
        world.Step();
        // Struck an enemy: gone at once; struck a wall: inert until its delay is over.
        EXPECT_EQ(static_cast<bool>(projectile), c.hits == 0);
        world.RunFor(script.destroyDelay + 0.1);
        EXPECT_FALSE(projectile);
        // Checked again after the delay: removing the projectile must not cost the enemy a second
        // hit.
        EXPECT_EQ(zombie.Lost(), 100 * c.hits);
    }
}

TEST(LauncherProjectiles, AConstantForceRocketExplodesByItselfWhenItHitsNothing) {
    test::HeadlessWorld world;
    world.Physics().SetGravity(engine::Vec3(0.0f));
    auto rocket = world.Instantiate("Rocket", engine::Vec3(0.0f), engine::math::kIdentity);
    auto& script = *rocket->GetComponent<game::ProjectileScript>();
    // Set before the first step, so that the script's start already sees the constant force and
    // its 0.5 s limit.
    script.useConstantForce = true;
    script.explodeAfter = 0.5f;
    script.destroyDelay = 1.0f;
    world.Step(2);
    EXPECT_TRUE(script.hasStartedExplode);
    EXPECT_GT(rocket->GetComponent<engine::Rigidbody>()->Velocity().z, 0.0f);
    // Two frames plus 0.45 s is about 0.48 s, just short of the 0.5 s limit; the next 0.1 s
    // carries it to about 0.58 s, past it.
    world.RunFor(0.45);
    EXPECT_EQ(CountNamed(world, "Explosion"), 0);
    world.RunFor(0.1);
    EXPECT_EQ(CountNamed(world, "Explosion"), 1);
    EXPECT_FALSE(script.flameParticles->IsPlaying());
    // Collects the renderers of the whole rocket, children included, since one left on would keep
    // part of it visible until it is removed.
    std::vector<engine::MeshRenderer*> meshes;
    rocket->GetComponentsInChildren(meshes);
    for (auto* mesh : meshes) EXPECT_FALSE(mesh->Enabled());
    // The 1 s destroyDelay runs from the explosion, so the rocket is due to go at about 1.5 s;
    // this run ends at about 1.63 s.
    world.RunFor(1.05);
    EXPECT_FALSE(rocket);
}
