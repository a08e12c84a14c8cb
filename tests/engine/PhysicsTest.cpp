/*
 * Runs the physics layer in a headless world and checks what game code sees of it: poses, events,
 * query hits and log lines. Each test builds its own world, places objects through their
 * transforms, advances the world and reads the results back, while Recorder components collect the
 * events that reach their objects. Some checks deliberately come without a step in between,
 * because queries and switches must take effect at once. Destruction is the opposite case: it
 * needs a step, since it happens at the end of the frame.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/assets/SceneLoader.h"
#include "engine/core/MissingReference.h"
#include "engine/core/WorldInternal.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::Collision;
using engine::GameObject;
using engine::QueryTriggers;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vec3;
using test::HeadlessWorld;

// Counts the physics events its object receives.
class Recorder : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    int triggerEnters = 0;
    int triggerExits = 0;
    int collisionEnters = 0;
    int collisionStays = 0;
    // Plain pointers in order of arrival. They keep nothing alive, so they may be followed only
    // while the colliders exist.
    std::vector<Collider*> triggerOthers;
    // Copies, because the hook is handed a reference and the tests read the contacts long after it
    // has returned.
    std::vector<Collision> entries;
    bool throwOnEnter = false;
    std::function<void()> onTriggerEnter;  // runs inside the event, after it is counted

    void OnTriggerEnter(Collider& other) override {
        ++triggerEnters;
        triggerOthers.push_back(&other);
        if (onTriggerEnter) onTriggerEnter();
    }
    void OnTriggerExit(Collider&) override { ++triggerExits; }
    void OnCollisionEnter(const Collision& c) override {
        // Thrown before anything is counted, so a throwing recorder keeps collisionEnters at 0.
        // The text ends up at the tail of the log line that one test looks for.
        if (throwOnEnter) throw engine::MissingReference("the target is gone");
        ++collisionEnters;
        entries.push_back(c);
    }
    void OnCollisionStay(const Collision&) override { ++collisionStays; }
};

// The name given here is the one expected in the log when a hook throws, as in
// "Recorder.OnCollisionEnter on 'Ball'".
const engine::TypeInfo& Recorder::Reflect() {
    static const auto info = engine::TypeInfo::For<Recorder>("Recorder").Inherit(engine::Behaviour::Reflect());
    return info;
}

// A static floor, as it has no Rigidbody. The position is fixed, so the top lies at y = 0 only
// while the height is 1: centre -0.5 plus half of 1. Another height in size would shift the
// surface that the resting heights in the tests are measured from.
GameObject& Ground(HeadlessWorld& world, Vec3 size = {20, 1, 20}) {
    GameObject& g = world.CreateObject("Ground");
    g.GetTransform().SetPosition({0, -0.5f, 0});  // top face at y = 0
    g.AddComponent<BoxCollider>().size = size;
    return g;
}

// The collider type is deduced from the pointer the caller passes, which is filled in on return.
// The object is live from the start, so its position is set before the components are added:
// collider and body then begin in the right place instead of being moved there.
template <class Shape>
GameObject& Body(HeadlessWorld& world, const char* name, Vec3 position, Shape*& shape) {
    GameObject& o = world.CreateObject(name);
    o.GetTransform().SetPosition(position);
    shape = &o.AddComponent<Shape>();
    o.AddComponent<Rigidbody>();
    return o;
}

// Drops each shape from a centre height of 3 and checks the resting height and the events from
// both sides. A stable contact gives one entry and then only stays; a contact that flickered would
// give a second entry.
TEST(Physics, FallingBodiesLandOnABoxWithOneCollisionEntryEach) {
    struct Case {
        const char* what;
        // A function and not just a type, since a case may have to prepare the object before its
        // collider is added.
        std::function<Collider&(GameObject&)> add;
        // Half the shape's height in the world. The scaled box is 1 high times 3, so it rests at
        // 1.5; its x and z scale of 2 would give 1.0, so a mix-up of axes would show.
        float restingY;  // centre height on a floor at y = 0
    };
    const Case cases[] = {
        {"sphere of radius 0.5", [](GameObject& o) -> Collider& { return o.AddComponent<SphereCollider>(); }, 0.5f},
        {"unit box", [](GameObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); }, 0.5f},
        {"capsule of height 2 counts its caps",
         [](GameObject& o) -> Collider& { return o.AddComponent<CapsuleCollider>(); }, 1.0f},
        {"box scaled by its object",
         [](GameObject& o) -> Collider& {
             o.GetTransform().SetLocalScale({2, 3, 2});
             return o.AddComponent<BoxCollider>();
         },
         1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        auto& groundEvents = Ground(world).AddComponent<Recorder>();
        GameObject& ball = world.CreateObject("Ball");
        ball.GetTransform().SetPosition({0, 3, 0});
        c.add(ball);
        auto& rb = ball.AddComponent<Rigidbody>();
        // Without this a capsule could topple and come to rest at its radius instead of half its
        // height.
        rb.constraints = engine::RigidbodyConstraints::FreezeRotation;
        auto& events = ball.AddComponent<Recorder>();
        // The longest drop is 2.5 m, from 3 to 0.5, which takes about 0.7 s at a gravity near 9.8.
        // The rest of the time is for the stay events to add up.
        world.RunFor(2.0);

        EXPECT_NEAR(ball.GetTransform().Position().y, c.restingY, 0.03f);
        EXPECT_EQ(events.collisionEnters, 1);
        EXPECT_EQ(groundEvents.collisionEnters, 1);
        EXPECT_GT(events.collisionStays, 10);
        ASSERT_EQ(events.entries.size(), 1u);
        const Collision& hit = events.entries[0];
        EXPECT_EQ(hit.collider, world.Find("Ground")->GetComponent<BoxCollider>());
        // This field holds the body of the other side, so the ball reads null for the static
        // ground while the ground reads the ball's body.
        EXPECT_EQ(hit.rigidbody, nullptr);
        ASSERT_GT(hit.contactCount, 0);
        EXPECT_GT(hit.contacts[0].normal.y, 0.99f);        // from the ground toward the ball
        EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.1f);  // a step's fall of overlap at most
        // The ground sees the ball coming down at the speed of its fall.
        ASSERT_EQ(groundEvents.entries.size(), 1u);
        EXPECT_EQ(groundEvents.entries[0].rigidbody, &rb);
        EXPECT_LT(groundEvents.entries[0].contacts[0].normal.y, -0.99f);
        // The velocity must be the one before the impact was resolved, or it would be near 0. The
        // shortest drop, 1.5 m for the scaled box, gives about 5.4 m/s at a gravity near 9.8, so 4
        // leaves some room.
        EXPECT_LT(groundEvents.entries[0].relativeVelocity.y, -4.0f);
        EXPECT_LT(std::abs(rb.Velocity().y), 0.05f);
    }
}

// Entries must be counted per overlap, not per step. The zone spans x from -1 to 1 and the sphere
// has radius 0.5, so they overlap for about 30 steps of each pass, yet each pass may add just one
// entry and one exit.
TEST(Physics, TriggerReportsOneEntryPerOverlapStartToBothSides) {
    HeadlessWorld world;
    GameObject& zone = world.CreateObject("Zone");
    auto& volume = zone.AddComponent<BoxCollider>();
    volume.size = {2, 2, 2};
    volume.isTrigger = true;
    auto& zoneEvents = zone.AddComponent<Recorder>();

    SphereCollider* sphere = nullptr;
    GameObject& mover = Body(world, "Mover", {-5, 0, 0}, sphere);
    mover.GetComponent<Rigidbody>()->isKinematic = true;
    auto& moverEvents = mover.AddComponent<Recorder>();
    // Two passes through the zone, carried by the transform.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 100; ++i) {
            // The first pass ends at x = 5 and the second starts there, so the mover never jumps
            // across the zone.
            const float x = pass == 0 ? -5.0f + 0.1f * static_cast<float>(i) : 5.0f - 0.1f * static_cast<float>(i);
            mover.GetTransform().SetPosition({x, 0, 0});
            world.Step();
        }
    EXPECT_EQ(zoneEvents.triggerEnters, 2);
    EXPECT_EQ(zoneEvents.triggerExits, 2);
    EXPECT_EQ(moverEvents.triggerEnters, 2);
    ASSERT_EQ(zoneEvents.triggerOthers.size(), 2u);
    EXPECT_EQ(zoneEvents.triggerOthers[0], sphere);
    EXPECT_EQ(moverEvents.triggerOthers[0], &volume);
    // An overlap with a trigger must not be delivered as a collision as well, on either side.
    EXPECT_EQ(zoneEvents.collisionEnters + moverEvents.collisionEnters, 0);

    // A falling body passes through a trigger (no push) and still reports it once.
    Ground(world);
    // The zone now spans y from 2 to 4 below the ball's start at 6. At z = 5 it is clear of the
    // mover, which was left at x = -5, z = 0, so a third entry can only come from the ball.
    zone.GetTransform().SetPosition({0, 3, 5});
    SphereCollider* ballShape = nullptr;
    GameObject& ball = Body(world, "Ball", {0, 6, 5}, ballShape);
    auto& ballEvents = ball.AddComponent<Recorder>();
    world.RunFor(2.0);
    EXPECT_EQ(ballEvents.triggerEnters, 1);
    EXPECT_EQ(zoneEvents.triggerEnters, 3);
    // A zone that pushed back would hold the ball at 4.5, its top face at 4 plus the radius,
    // instead of letting it reach the floor.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_EQ(ballEvents.collisionEnters, 1);
}

// A body with a trigger volume round it, as an enemy carries its reach: driven as a navigation
// agent drives its body, or not driven and kinematic unless asked otherwise.
Recorder& Walker(HeadlessWorld& world, const char* name, float x, bool driven, bool kinematic = false) {
    SphereCollider* solid = nullptr;
    GameObject& o = Body(world, name, {x, 0, 0}, solid);
    GameObject& reach = world.CreateObject(std::string(name) + " reach");
    reach.GetTransform().SetParent(&o.GetTransform(), false);
    auto& volume = reach.AddComponent<SphereCollider>();
    // Larger than the solid sphere's default 0.5, so another body meets this volume before it
    // meets the solid.
    volume.radius = 0.8f;
    volume.isTrigger = true;
    auto& rb = *o.GetComponent<Rigidbody>();
    // A body that is not driven is made kinematic even when the last argument is false; otherwise
    // gravity would carry it off. Only a driven walker can therefore be non-kinematic.
    rb.isKinematic = kinematic || !driven;
    rb.externallyDriven = driven;
    // The recorder sits on the body's object, not on the reach. Events of the child's volume still
    // arrive here, because a child's collider belongs to its parent's body.
    return o.AddComponent<Recorder>();
}

TEST(Physics, BodiesACrowdDrivesMeetNeitherEachOtherNorEachOthersTriggersButStillMeetTheRest) {
    HeadlessWorld world;
    // Three kinematic bodies, each with a trigger volume round it, walked into one spot; the first
    // two are driven as a navigation agent drives its body.
    Recorder& a = Walker(world, "A", -4, true);
    Recorder& b = Walker(world, "B", 4, true);
    Recorder& c = Walker(world, "C", 0, false);
    for (int i = 0; i <= 40; ++i) {
        const float x = 4.0f - 0.1f * static_cast<float>(i);
        a.GetTransform().SetPosition({-x, 0, 0.2f});
        b.GetTransform().SetPosition({x, 0, -0.2f});
        world.Step();
    }
    // A and B pass each other without a word; each meets C's solid and volume, and C meets both.
    for (Recorder* r : {&a, &b})
        for (Collider* other : r->triggerOthers)
            EXPECT_EQ(&other->GetGameObject().GetTransform().Root(), &c.GetTransform());
    // Also guards the loop above, which would pass on empty lists. Only lower bounds are checked,
    // since a solid and a volume on each side can make several pairs.
    EXPECT_GE(a.triggerEnters, 1);
    EXPECT_GE(b.triggerEnters, 1);
    EXPECT_GE(c.triggerEnters, 2);
}

// A body's driven flag may change while it is in the world (an agent switched off and on); the
// pairs it is offered afterwards follow the flag as it is then.
TEST(Physics, ABodyThatStopsOrStartsBeingDrivenMeetsTheOtherDrivenBodiesAccordingly) {
    HeadlessWorld world;
    // Kinematic either way, so B stays put when no longer driven.
    Recorder& a = Walker(world, "A", -3, true, true);
    Recorder& b = Walker(world, "B", 3, true, true);
    auto walkTo = [&](float apart) {  // a few steps to the gap, so the bounds move each step
        for (int i = 0; i < 10; ++i) {
            // Each walker stands at half the gap: 0.4 puts the centres at 0.2 either side, well
            // inside each other's volumes, and 6.0 puts them at 3, with 4.4 free between volumes
            // of radius 0.8. The odd steps add 0.01.
            const float x = 0.5f * apart + 0.01f * static_cast<float>(i % 2);
            a.GetTransform().SetPosition({-x, 0, 0});
            b.GetTransform().SetPosition({x, 0, 0});
            world.Step();
        }
    };
    walkTo(0.4f);
    EXPECT_EQ(a.triggerEnters + b.triggerEnters, 0);  // both driven: nothing meets
    // They are parted before the flag changes, so the next approach begins a new overlap under the
    // new flag.
    walkTo(6.0f);
    b.GetGameObject().GetComponent<Rigidbody>()->externallyDriven = false;
    walkTo(0.4f);
    EXPECT_GE(a.triggerEnters, 1);  // A's volume meets B, and B's meets A
    EXPECT_GE(b.triggerEnters, 1);
    walkTo(6.0f);
    // Taken once they are apart, so that anything the last approach adds shows up as a difference.
    const int enters = a.triggerEnters + b.triggerEnters;
    b.GetGameObject().GetComponent<Rigidbody>()->externallyDriven = true;
    walkTo(0.4f);
    EXPECT_EQ(a.triggerEnters + b.triggerEnters, enters);  // driven again: apart again
}

// Shared by the query tests. None of the three objects has a Rigidbody, so they stay put and hits
// on them report no body. The world owns the colliders; the pointers are there to compare hits
// with.
struct CastScene {
    HeadlessWorld world;
    BoxCollider* trigger = nullptr;
    BoxCollider* box = nullptr;
    SphereCollider* ball = nullptr;
    // The order of creation matters as well as the distances: an overlap query whose buffer is too
    // small keeps the earliest created, and a test relies on the trigger and the box being first.
    CastScene() {
        // Along +Z from the origin: a trigger at 3, a unit box at 6, a sphere of radius 0.5 at 10.
        GameObject& t = world.CreateObject("Trigger");
        t.GetTransform().SetPosition({0, 0, 3});
        trigger = &t.AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        GameObject& b = world.CreateObject("Box");
        b.GetTransform().SetPosition({0, 0, 6});
        box = &b.AddComponent<BoxCollider>();
        GameObject& s = world.CreateObject("Ball");
        s.GetTransform().SetPosition({0, 0, 10});
        ball = &s.AddComponent<SphereCollider>();
    }
    engine::PhysicsWorld& Physics() { return world.Physics(); }
};

// Checks which collider each cast picks, the order of the casts that return several hits, and what
// happens when the buffer is too small or the sweep starts inside a collider.
TEST(Physics, CastsHitTheNearestColliderAndSkipTriggersWhenAsked) {
    CastScene scene;
    auto& physics = scene.Physics();
    const Vec3 forward{0, 0, 1};
    struct Case {
        const char* what;
        std::function<bool(engine::RaycastHit&)> cast;
        Collider* expected;
        // How far the ray or shape travels until it touches. The box's near face is at 6 - 0.5 =
        // 5.5, so a ray goes 5.5, a sphere of radius 0.5 stops at 5.0 and a capsule of radius 0.25
        // at 5.25. The trigger's face is at 2.5. A ray of length 5 ends before the box.
        float distance;
    };
    const Case cases[] = {
        {"ray ignoring triggers", [&](auto& h) { return physics.Raycast({}, forward, 100, h, QueryTriggers::Ignore); },
         scene.box, 5.5f},
        {"ray seeing triggers", [&](auto& h) { return physics.Raycast({}, forward, 100, h, QueryTriggers::Collide); },
         scene.trigger, 2.5f},
        {"ray too short", [&](auto& h) { return physics.Raycast({}, forward, 5, h, QueryTriggers::Ignore); }, nullptr,
         0},
        {"sphere of radius 0.5",
         [&](auto& h) { return physics.SphereCast({}, 0.5f, forward, 100, h, QueryTriggers::Ignore); }, scene.box,
         5.0f},
        {"sphere passing beside the box",
         [&](auto& h) {
             // At x = 1.2 the sphere covers 0.7 to 1.7, while the box and the ball both end at x =
             // 0.5, so it passes the two of them.
             return physics.SphereCast({1.2f, 0, 0}, 0.5f, forward, 100, h, QueryTriggers::Ignore);
         },
         nullptr, 0},
        {"capsule of radius 0.25",
         [&](auto& h) {
             return physics.CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.25f, forward, 100, h, QueryTriggers::Ignore);
         },
         scene.box, 5.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RaycastHit hit;
        const bool found = c.cast(hit);
        EXPECT_EQ(found, c.expected != nullptr);
        // The line above has already failed if the two disagree; the hit is read only when there
        // is one and one was expected.
        if (!found || !c.expected) continue;
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        // The normal faces back against the cast, which runs along +Z.
        EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
        EXPECT_EQ(hit.rigidbody, nullptr);
    }

    // Eight slots for three colliders, so the result must not be marked as truncated. The hits are
    // expected nearest first.
    std::array<engine::RaycastHit, 8> hits;
    engine::QueryCount all = physics.RaycastAll({}, forward, 100, hits, QueryTriggers::Collide);
    ASSERT_EQ(all.count, 3);
    EXPECT_FALSE(all.truncated);
    EXPECT_EQ(hits[0].collider, scene.trigger);
    EXPECT_EQ(hits[1].collider, scene.box);
    EXPECT_EQ(hits[2].collider, scene.ball);
    EXPECT_NEAR(hits[2].distance, 9.5f, 0.02f);
    // A small buffer keeps the nearest and says it was cut short.
    all = physics.RaycastAll({}, forward, 100, std::span(hits).first(2), QueryTriggers::Collide);
    EXPECT_EQ(all.count, 2);
    EXPECT_TRUE(all.truncated);
    EXPECT_EQ(hits[0].collider, scene.trigger);
    EXPECT_EQ(hits[1].collider, scene.box);

    // A sweep that starts inside a collider reports it first, at distance 0.
    all = physics.SphereCastAll({0, 0, 6}, 0.25f, forward, 100, hits, QueryTriggers::Ignore);
    ASSERT_EQ(all.count, 2);
    EXPECT_EQ(hits[0].collider, scene.box);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].collider, scene.ball);
    engine::RaycastHit nearest;
    // The single-hit cast differs from the one above that returns all: it leaves out the box it
    // starts inside and reports the ball beyond it.
    ASSERT_TRUE(physics.SphereCast({0, 0, 6}, 0.25f, forward, 100, nearest, QueryTriggers::Ignore));
    EXPECT_EQ(nearest.collider, scene.ball);

    std::array<Collider*, 4> found{};
    // The sphere covers z from 6.4 to 7.4. The box ends at 6.5 and is touched; the ball starts at
    // 9.5 and is not.
    EXPECT_EQ(physics.OverlapSphere({0, 0, 6.9f}, 0.5f, found).count, 1);
    EXPECT_EQ(found[0], scene.box);
    EXPECT_EQ(physics.OverlapSphere({0, 0, 3}, 0.25f, found, QueryTriggers::Ignore).count, 0);
    EXPECT_EQ(physics.OverlapSphere({0, 0, 3}, 0.25f, found, QueryTriggers::Collide).count, 1);
    // No trigger argument is given here, and the trigger is still found. The radius of 10 reaches
    // all three colliders, so a buffer of two must be reported as truncated.
    const engine::QueryCount many = physics.OverlapSphere({0, 0, 6}, 10.0f, std::span(found).first(2));
    EXPECT_EQ(many.count, 2);
    EXPECT_TRUE(many.truncated);
    EXPECT_EQ(found[0], scene.trigger);  // the earliest created are kept
    EXPECT_EQ(found[1], scene.box);
}

// There is no step between a switch or a move and the ray that follows it, so each change has to
// reach the queries by itself. Only the destruction further down waits for a step.
TEST(Physics, SwitchingOffLeavesQueriesAtOnceAndDestroyingFreesAtFrameEnd) {
    CastScene scene;
    auto& physics = scene.Physics();
    engine::RaycastHit hit;
    scene.box->SetEnabled(false);
    ASSERT_TRUE(physics.Raycast({}, {0, 0, 1}, 100, hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, scene.ball);
    scene.box->SetEnabled(true);
    ASSERT_TRUE(physics.Raycast({}, {0, 0, 1}, 100, hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, scene.box);

    // Moving a static collider's transform moves it for the next query.
    scene.box->GetTransform().SetPosition({0, 0, 4});
    // The box's centre is now at 4, so its near face is at 3.5.
    ASSERT_TRUE(physics.Raycast({}, {0, 0, 1}, 100, hit, QueryTriggers::Ignore));
    EXPECT_NEAR(hit.distance, 3.5f, 0.02f);

    // The trigger counts as a collider too, hence three here and two once the ball is gone.
    EXPECT_EQ(physics.ColliderCount(), 3);
    // A Ref turns false when its target is destroyed, which a plain pointer could not show.
    engine::Ref<Collider> ball(scene.ball);
    scene.world.Destroy(scene.ball->GetGameObject());
    scene.world.Step();
    EXPECT_FALSE(ball);
    EXPECT_EQ(physics.ColliderCount(), 2);
    EXPECT_EQ(physics.RaycastAll({}, {0, 0, 1}, 100, std::span(&hit, 1), QueryTriggers::Ignore).count, 1);
}

// An attack's weapon: a trigger on a moving body's child, switched on and off by animation events.
// Its Bullet objects are kept while it is off and reused, which must not change what it reports.
TEST(Physics, AWeaponTriggerSwitchedOnAgainHitsOncePerSwitchOnWherever) {
    // One weapon goes through a series of phases and the counts carry over from phase to phase, so
    // the expected numbers depend on the order of the blocks.
    HeadlessWorld world;
    GameObject& target = world.CreateObject("Target");
    target.AddComponent<BoxCollider>().isTrigger = true;
    auto& targetEvents = target.AddComponent<Recorder>();

    GameObject& enemy = world.CreateObject("Enemy");
    enemy.GetTransform().SetPosition({0, 0, -1.5f});
    enemy.AddComponent<CapsuleCollider>();
    enemy.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& hand = world.CreateObject("Hand");
    hand.GetTransform().SetParent(&enemy.GetTransform(), false);
    hand.GetTransform().SetLocalPosition({0, 0, 1.5f});  // inside the target
    auto& weapon = hand.AddComponent<BoxCollider>();
    weapon.size = Vec3(0.2f);
    weapon.isTrigger = true;
    // Switched off before the first step, so the weapon starts out without having been reported.
    weapon.SetEnabled(false);
    // On the hand and not on the enemy, to count what the weapon's own object hears.
    auto& weaponEvents = hand.AddComponent<Recorder>();
    world.RunFor(0.2);
    // Shows that the enemy's own capsule does not reach the target, so the later entries can only
    // come from the weapon.
    ASSERT_EQ(targetEvents.triggerEnters, 0);

    for (int attack = 1; attack <= 3; ++attack) {
        SCOPED_TRACE(attack);
        weapon.SetEnabled(true);
        // Joining and leaving the physics world happens inside SetEnabled, before any step.
        EXPECT_TRUE(weapon.InPhysicsWorld());
        world.RunFor(0.2);
        // Several steps pass with the weapon inside the target, but each time it is switched on it
        // adds exactly one entry.
        EXPECT_EQ(targetEvents.triggerEnters, attack);
        EXPECT_EQ(weaponEvents.triggerEnters, attack);
        weapon.SetEnabled(false);
        EXPECT_FALSE(weapon.InPhysicsWorld());
        world.RunFor(0.2);
        EXPECT_EQ(targetEvents.triggerExits, 0);  // a switched-off side reports no exit
    }
    EXPECT_EQ(targetEvents.triggerOthers.back(), &weapon);

    // Switched on where the body has gone meanwhile, it is there and not where it was left.
    enemy.GetTransform().SetPosition({0, 0, -4});
    world.RunFor(0.2);
    weapon.SetEnabled(true);
    world.RunFor(0.2);
    EXPECT_EQ(targetEvents.triggerEnters, 3);
    weapon.SetEnabled(false);
    enemy.GetTransform().SetPosition({0, 0, -1.5f});
    // Its size changed while off: switched on, it has the new one. The hand, held 1 m from the
    // target's centre, misses it at 0.2 m across and reaches it at 2.2 m.
    hand.GetTransform().SetLocalPosition({0, 0, 2.5f});
    weapon.SetEnabled(true);
    world.RunFor(0.2);
    EXPECT_EQ(targetEvents.triggerEnters, 3);
    weapon.SetEnabled(false);
    // Around its centre at z = 1 the weapon now reaches from -0.1 to 2.1 and overlaps the target,
    // which ends at 0.5. At 0.2 across it began at 0.9. The size is set while the weapon is off,
    // so switching it on must rebuild or resize what was kept.
    weapon.size = Vec3(2.2f);
    weapon.SetEnabled(true);
    world.RunFor(0.2);
    EXPECT_EQ(targetEvents.triggerEnters, 4);

    // Off and on again inside the step's own events: that step's entry no longer reaches it, and
    // the overlap it still has is no new entry.
    weapon.SetEnabled(false);
    world.RunFor(0.2);
    // Toggling the weapon here would repeat itself if the remaining overlap were reported as a new
    // entry, and the target's count would climb past 5.
    targetEvents.onTriggerEnter = [&] {
        weapon.SetEnabled(false);
        weapon.SetEnabled(true);
    };
    weapon.SetEnabled(true);
    world.RunFor(0.2);
    EXPECT_EQ(targetEvents.triggerEnters, 5);
    // The target counts the entry and then toggles the weapon, so the weapon's own event for that
    // entry is dropped and its count stays at 4.
    EXPECT_EQ(weaponEvents.triggerEnters, 4);
    targetEvents.onTriggerEnter = nullptr;

    // Destroyed while off, it leaves nothing behind.
    weapon.SetEnabled(false);
    engine::Ref<Collider> gone(&weapon);
    world.Destroy(hand);
    world.RunFor(0.2);
    EXPECT_FALSE(gone);
    // The target's box and the enemy's capsule remain.
    EXPECT_EQ(world.Physics().ColliderCount(), 2);
}

// The push falls off linearly with the distance from the blast to the body's surface, not to its
// centre: 100 * (1 - d / 10). A sphere at x = 2 has d = 1.5 and gets 85; at x = 10.3 its centre is
// outside, but d = 9.8 still gives 2; at x = 12, d = 11.5 gives nothing. The expected speeds equal
// the impulse, so they hold for a mass of 1.
TEST(Physics, ExplosionPushesOnlyBodiesWithinItsRadiusWithLinearFalloff) {
    struct Case {
        const char* what;
        float x;  // sphere of radius 0.5 on the x axis
        // Lowers the blast's origin for the direction only. With 3 and a sphere at x = 2 the push
        // points along (2, 3), of length sqrt(13), so 85 splits into about 47.1 sideways and 70.7
        // upwards. The falloff still uses the real distance of 1.5.
        float upwards;
        float expectedX;  // velocity after an impulse of 100 with radius 10
        bool lifted;
    };
    const Case cases[] = {
        {"near: surface 1.5 from the blast", 2.0f, 0.0f, 85.0f, false},
        {"middle: surface 4.5 away", 5.0f, 0.0f, 55.0f, false},
        {"edge: centre outside, surface inside", 10.3f, 0.0f, 2.0f, false},
        {"outside the radius", 12.0f, 0.0f, 0.0f, false},
        {"upward modifier lifts", 2.0f, 3.0f, 85.0f * 2.0f / std::sqrt(13.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        SphereCollider* shape = nullptr;
        GameObject& o = Body(world, "Target", {c.x, 0, 0}, shape);
        auto& rb = *o.GetComponent<Rigidbody>();
        rb.useGravity = false;
        rb.AddExplosionForce(100.0f, {0, 0, 0}, 10.0f, c.upwards, engine::ForceMode::Impulse);
        // Read without a step: an impulse changes the velocity at once.
        EXPECT_NEAR(rb.Velocity().x, c.expectedX, 0.1f);
        const float expectedY = c.lifted ? 85.0f * 3.0f / std::sqrt(13.0f) : 0.0f;
        EXPECT_NEAR(rb.Velocity().y, expectedY, 0.1f);
    }
}

// The ghost and the ball fall side by side onto the same ground, so the ball shows that the
// exception covers one pair and not the whole floor.
TEST(Physics, IgnoredPairsPassThroughAndOthersStillCollide) {
    HeadlessWorld world;
    GameObject& ground = Ground(world);
    SphereCollider* ghostShape = nullptr;
    SphereCollider* ballShape = nullptr;
    GameObject& ghost = Body(world, "Ghost", {-2, 2, 0}, ghostShape);
    GameObject& ball = Body(world, "Ball", {2, 2, 0}, ballShape);
    auto& ghostEvents = ghost.AddComponent<Recorder>();
    world.Physics().IgnoreCollision(*ghostShape, *ground.GetComponent<BoxCollider>());
    // Asked with the two colliders swapped, since ignoring a pair must not depend on their order.
    EXPECT_TRUE(world.Physics().IsIgnored(*ground.GetComponent<BoxCollider>(), *ghostShape));
    world.RunFor(1.5);
    EXPECT_LT(ghost.GetTransform().Position().y, -2.0f);
    EXPECT_EQ(ghostEvents.collisionEnters, 0);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);

    // Ignoring from inside a contact (a bullet meeting the player) stops it from the next step.
    GameObject& faller = world.CreateObject("Faller");
    faller.GetTransform().SetPosition({5, 2, 0});
    auto& fallerShape = faller.AddComponent<SphereCollider>();
    faller.AddComponent<Rigidbody>();
    auto& fallerEvents = faller.AddComponent<Recorder>();
    world.RunFor(1.0);
    // Makes sure the body has landed, so that what follows really changes an existing contact.
    ASSERT_EQ(fallerEvents.collisionEnters, 1);
    world.Physics().IgnoreCollision(fallerShape, *ground.GetComponent<BoxCollider>());
    world.RunFor(1.0);
    // Resting on the floor its centre would be at 0.5, so below -0.5 it has fallen through
    // completely.
    EXPECT_LT(faller.GetTransform().Position().y, -0.5f);
}

// The body is added to the crate before its parts exist, so each new child's collider has to join
// a body that is already in the world.
TEST(Physics, ChildCollidersFormOneBodyAndReportToTheBodysObject) {
    HeadlessWorld world;
    Ground(world);
    GameObject& crate = world.CreateObject("Crate");
    crate.GetTransform().SetPosition({0, 3, 0});
    auto& rb = crate.AddComponent<Rigidbody>();
    auto& crateEvents = crate.AddComponent<Recorder>();
    Recorder* partEvents[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject& part = world.CreateObject(i == 0 ? "Left" : "Right", &crate);
        // Two unit boxes centred at -0.5 and 0.5 touch at x = 0 and balance about the crate's
        // origin.
        part.GetTransform().SetLocalPosition({i == 0 ? -0.5f : 0.5f, 0, 0});
        part.AddComponent<BoxCollider>();
        partEvents[i] = &part.AddComponent<Recorder>();
    }
    // The ground and the two parts do not count separately: only a Rigidbody makes a body.
    EXPECT_EQ(world.Physics().BodyCount(), 1);
    EXPECT_EQ(crate.GetTransform().GetChild(0).GetGameObject().GetComponent<BoxCollider>()->AttachedRigidbody(), &rb);
    world.RunFor(2.0);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(crate.GetTransform().Rotation().w, 1.0f, 1e-3f);  // two parts side by side stay level
    EXPECT_EQ(partEvents[0]->collisionEnters, 1);
    EXPECT_EQ(partEvents[1]->collisionEnters, 1);
    EXPECT_EQ(crateEvents.collisionEnters, 2);  // one per part touching the ground

    // Switching a part off reshapes the body at once.
    engine::RaycastHit hit;
    crate.GetTransform().GetChild(0).GetGameObject().SetActive(false);
    // The ray runs down from y = 5 to 0.2. The left part's top would be at about 1, and the ground
    // starts at 0, so hitting nothing means the part is gone and not that the ground was missed by
    // chance.
    EXPECT_FALSE(world.Physics().Raycast({-0.5f, 5, 0}, {0, -1, 0}, 4.8f, hit));
    // The other part must survive the reshaping and still belong to the same body.
    ASSERT_TRUE(world.Physics().Raycast({0.5f, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidbody, &rb);
}

// The step writes the body's pose back, which leaves its parts' matrices stale; a later move of a
// joint between them must still reach Bullet.
TEST(Physics, APartFollowsAJointMovedAfterTheStepWroteItsBodyBack) {
    HeadlessWorld world;
    Ground(world);
    GameObject& crate = world.CreateObject("Crate");
    crate.GetTransform().SetPosition({0, 0.5f, 0});
    auto& rb = crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();
    // A joint without a collider of its own. Moving it changes the hand's place in the world
    // although the hand's own transform is never touched.
    GameObject& arm = world.CreateObject("Arm", &crate);
    GameObject& hand = world.CreateObject("Hand", &arm);
    hand.GetTransform().SetLocalPosition({0, 0.5f, 0});
    hand.AddComponent<SphereCollider>().radius = 0.25f;
    // Needed for the case under test: at least one step must have written the body's pose back
    // before the arm moves.
    world.RunFor(0.5);
    engine::RaycastHit hit;
    // Ends at y = 0.1, just above the ground, so the rays at this length can only find the hand.
    EXPECT_FALSE(world.Physics().Raycast({3, 5, 0}, {0, -1, 0}, 4.9f, hit));
    // Two moves in a row, with no step between them, so the first query must not keep the second
    // move from being noticed.
    for (float x : {3.0f, -2.0f}) {
        arm.GetTransform().SetLocalPosition({x, 0, 0});
        ASSERT_TRUE(world.Physics().Raycast({x, 5, 0}, {0, -1, 0}, 4.9f, hit)) << "arm at " << x;
        EXPECT_EQ(hit.rigidbody, &rb);
        // The crate's centre at 0.5, the hand 0.5 above it and its radius of 0.25 add up to 1.25.
        EXPECT_NEAR(hit.point.y, 1.25f, 0.05f);
    }
}

// Goes through who owns the pose: the transform while the body is kinematic or driven, the
// simulation while it is dynamic, and the transform again for a single jump when it is set by
// hand.
TEST(Physics, TransformsDriveKinematicAndTeleportedBodies) {
    HeadlessWorld world;
    SphereCollider* shape = nullptr;
    GameObject& lift = Body(world, "Lift", {0, 5, 0}, shape);
    auto& rb = *lift.GetComponent<Rigidbody>();
    rb.isKinematic = true;
    world.RunFor(0.5);
    EXPECT_EQ(lift.GetTransform().Position(), Vec3(0, 5, 0));  // kinematic: gravity does not move it
    lift.GetTransform().SetPosition({0, 6, 0});
    world.Step(3);
    EXPECT_EQ(lift.GetTransform().Position(), Vec3(0, 6, 0));
    // Checked three steps after the jump, when the body is standing still, so the jump must have
    // left no lasting speed.
    EXPECT_NEAR(rb.Velocity().y, 0.0f, 1e-3f);

    // A navigation agent drives the body while it holds it; then gravity takes over again.
    rb.isKinematic = false;
    // The body is no longer kinematic here, so only this flag keeps gravity from moving it.
    rb.externallyDriven = true;
    world.RunFor(0.5);
    EXPECT_EQ(lift.GetTransform().Position(), Vec3(0, 6, 0));
    rb.externallyDriven = false;
    world.RunFor(0.5);
    // Half a second of free fall is about 1.2 m at a gravity near 9.8, which takes it from 6 to
    // below 5.
    EXPECT_LT(lift.GetTransform().Position().y, 5.0f);

    // Moving a dynamic body's transform puts it there.
    lift.GetTransform().SetPosition({3, 10, 0});
    world.Step();
    EXPECT_NEAR(lift.GetTransform().Position().x, 3.0f, 1e-4f);
    // One step of falling is far less than the 0.5 allowed here.
    EXPECT_GT(lift.GetTransform().Position().y, 9.5f);
}

// Each case is placed in the world alone and marked walkable, so a case that yields no triangles
// is left out because it is a trigger or a dynamic body. A kinematic body counts as static.
TEST(Physics, StaticGeometryHasOutwardTrianglesOfWalkableStaticSolidsOnly) {
    HeadlessWorld world;
    struct Case {
        const char* name;
        std::function<Collider&(GameObject&)> add;
        bool expected;
    };
    const Case cases[] = {
        {"Box", [](GameObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); }, true},
        {"Sphere", [](GameObject& o) -> Collider& { return o.AddComponent<SphereCollider>(); }, true},
        {"Capsule", [](GameObject& o) -> Collider& { return o.AddComponent<CapsuleCollider>(); }, true},
        {"SidewaysCapsule",
         [](GameObject& o) -> Collider& {
             auto& c = o.AddComponent<CapsuleCollider>();
             c.direction = engine::CapsuleAxis::Z;
             return c;
         },
         true},
        {"Trigger",
         [](GameObject& o) -> Collider& {
             auto& c = o.AddComponent<BoxCollider>();
             c.isTrigger = true;
             return c;
         },
         false},
        {"MovingBody",
         [](GameObject& o) -> Collider& {
             auto& c = o.AddComponent<BoxCollider>();
             o.AddComponent<Rigidbody>().useGravity = false;
             return c;
         },
         false},
        {"KinematicBody",
         [](GameObject& o) -> Collider& {
             auto& c = o.AddComponent<BoxCollider>();
             o.AddComponent<Rigidbody>().isKinematic = true;
             return c;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = world.CreateObject(c.name);
        o.GetTransform().SetPosition({0, 0, 10});
        // The offset and the turn make sure the vertices come out in world space; untransformed
        // ones would fall outside the bounds checked below.
        o.GetTransform().SetEulerAngles({0, 30, 0});
        Collider& collider = c.add(o);
        collider.walkable = true;
        std::vector<Vec3> vertices;
        std::vector<int> triangles;
        world.Physics().StaticGeometry(vertices, triangles);
        EXPECT_EQ(!triangles.empty(), c.expected);
        if (std::string(c.name) == "Box") {
            // Six faces, two triangles each, three indices per triangle.
            EXPECT_EQ(triangles.size(), 36u);
        }
        const engine::Bounds bounds = collider.GetBounds();
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const Vec3 a = vertices[triangles[i]], b = vertices[triangles[i + 1]], d = vertices[triangles[i + 2]];
            const Vec3 normal = glm::cross(b - a, d - a);
            // The shapes are convex and symmetric about their centre, so a triangle faces outwards
            // when its normal and the line from the centre to its middle point the same way.
            // Reversed index order would make the product negative.
            EXPECT_GT(glm::dot(normal, (a + b + d) / 3.0f - bounds.center), 0.0f) << "triangle " << i / 3;
            // A little wider than the real bounds, to allow for rounding in the rotated vertices.
            const engine::Bounds loose{bounds.center, bounds.extents + Vec3(1e-4f)};
            EXPECT_TRUE(loose.Contains(a));
        }
        // The geometry is gathered from the whole world, so a collider left over from one case
        // would hand its triangles to the next. The step is what carries out the destruction.
        world.Destroy(o);
        world.Step();
    }
}

TEST(Physics, MeshFloorHoldsABodyAndABrokenMeshIsReportedNotLoaded) {
    HeadlessWorld world;
    GameObject& floor = world.CreateObject("Floor");
    auto& mesh = floor.AddComponent<engine::MeshCollider>();
    // Two triangles form a 10 by 10 square at y = 0. Their index order gives normals along +Y,
    // toward the ball.
    mesh.SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    SphereCollider* shape = nullptr;
    GameObject& ball = Body(world, "Ball", {0, 2, 0}, shape);
    world.RunFor(1.5);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);

    GameObject& broken = world.CreateObject("Broken");
    auto& bad = broken.AddComponent<engine::MeshCollider>();
    // Two vertices allow only the indices 0 and 1, so index 2 is out of range.
    bad.SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
    // Off and on again makes the collider try the new mesh, so the error is expected in the log
    // before any step.
    bad.SetEnabled(false);
    bad.SetEnabled(true);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "MeshCollider on 'Broken': the mesh triangle index 2"));
    // The world must still be able to step with the rejected collider in it.
    world.RunFor(0.1);
}

TEST(Physics, AHookThatThrowsIsLoggedAndTheOthersStillHear) {
    HeadlessWorld world;
    Ground(world);
    SphereCollider* shape = nullptr;
    GameObject& ball = Body(world, "Ball", {0, 1, 0}, shape);
    // The throwing recorder is added first, so the second one depends on the event being carried
    // on past the exception.
    ball.AddComponent<Recorder>().throwOnEnter = true;
    auto& second = ball.AddComponent<Recorder>();
    world.RunFor(1.0);
    EXPECT_EQ(second.collisionEnters, 1);
    EXPECT_TRUE(
        world.Log().Contains(engine::LogLevel::Error, "Recorder.OnCollisionEnter on 'Ball': the target is gone"));
}

// Builds bodies from JSON, checks the values that arrive in the components, and then checks that a
// scene with an unknown constraint name is refused with an error naming both the field and the
// word.
TEST(Physics, ScenesNameBodiesAndCollidersWithTheirFields) {
    HeadlessWorld world;
    const char* scene = R"({"objects": [
        {"name": "Crate", "position": [0, 4, 0], "components": [
            {"type": "Rigidbody", "mass": 2, "constraints": ["FreezeRotation", "FreezePositionX"],
             "collisionDetection": "Continuous", "velocity": [0, 1, 0]},
            {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0]}]},
        {"name": "Floor", "components": [{"type": "BoxCollider", "size": [10, 1, 10], "walkable": true}]}]})";
    auto parsed = engine::ParseJson(scene);
    ASSERT_TRUE(parsed.ok);
    engine::BuildResult built = engine::BuildScene(world, "test.json", parsed.value);
    ASSERT_TRUE(built.ok()) << built.error;
    // Until this call the built objects are only staged; it puts them into the running world.
    engine::WorldInternal::Commit(world, built.roots);
    auto* rb = world.Find("Crate")->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(Has(rb->constraints, engine::RigidbodyConstraints::FreezeRotation));
    EXPECT_TRUE(Has(rb->constraints, engine::RigidbodyConstraints::FreezePositionX));
    // A constraint that was not listed, to show that a name does not set its neighbours as well.
    EXPECT_FALSE(Has(rb->constraints, engine::RigidbodyConstraints::FreezePositionY));
    // Compared exactly, which works because no step has run and gravity has not yet changed it.
    EXPECT_EQ(rb->Velocity(), Vec3(0, 1, 0));
    // The floor has a collider but no Rigidbody, so the crate is the only body.
    EXPECT_EQ(world.Physics().BodyCount(), 1);

    const char* bad = R"({"objects": [{"name": "Crate", "components": [
        {"type": "Rigidbody", "constraints": ["FreezeSideways"]}]}]})";
    built = engine::BuildScene(world, "bad.json", engine::ParseJson(bad).value);
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error.find("Rigidbody.constraints"), std::string::npos) << built.error;
    EXPECT_NE(built.error.find("FreezeSideways"), std::string::npos) << built.error;
    // Still the crate from the first scene: the refused one has added no body.
    EXPECT_EQ(world.Physics().BodyCount(), 1);
}

}  // namespace

namespace {

// Takes one ball through the changes a game makes to a live body: kinematic, dynamic with a
// trigger collider, no body at all, and a new body. Each phase starts from where the last one left
// the ball.
TEST(Physics, FieldsChangedAtRunTimeReshapeTheBodyAndLosingTheBodyLeavesAStaticCollider) {
    engine::Ref<Collider> kept;  // outlives the world: the collider's data stays, Bullet's is gone
    {
        HeadlessWorld world;
        Ground(world);
        SphereCollider* shape = nullptr;
        GameObject& ball = Body(world, "Ball", {0, 1, 0}, shape);
        kept = engine::Ref<Collider>(shape);
        auto& rb = *ball.GetComponent<Rigidbody>();
        auto& events = ball.AddComponent<Recorder>();
        world.RunFor(1.0);
        ASSERT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);

        // Made kinematic at death: it stays put even when nudged.
        rb.isKinematic = true;
        // A strong upward push; on a kinematic body it must do nothing.
        rb.AddForce({0, 1000, 0});
        world.RunFor(0.5);
        EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);

        // A spent projectile: dynamic again, its collider a trigger, it drops through the floor.
        rb.isKinematic = false;
        shape->isTrigger = true;
        world.RunFor(1.0);
        EXPECT_LT(ball.GetTransform().Position().y, -1.0f);
        // The ball was resting on the floor when its collider became a trigger, and that still has
        // to be reported as one entry.
        EXPECT_EQ(events.triggerEnters, 1);  // the floor, entered as a trigger

        // Without its body the collider stays in the world, static, where it was left.
        shape->isTrigger = false;
        ball.GetTransform().SetPosition({0, 3, 0});
        // Destroys the Rigidbody component alone; the object and its collider live on. It takes
        // effect in the step below.
        world.Destroy(rb);
        world.Step();
        EXPECT_EQ(world.Physics().BodyCount(), 0);
        engine::RaycastHit hit;
        ASSERT_TRUE(world.Physics().Raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
        EXPECT_EQ(hit.collider, shape);
        EXPECT_EQ(hit.rigidbody, nullptr);
        world.RunFor(0.5);
        // Compared exactly: neither the step in which the body was destroyed nor the later ones
        // may have moved the ball.
        EXPECT_EQ(ball.GetTransform().Position().y, 3.0f);

        // A body added later takes the collider back.
        ball.AddComponent<Rigidbody>();
        world.RunFor(1.0);
        EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);
    }
    EXPECT_FALSE(kept);
    // The Ref is already false, yet its data can still be read, and the collider must know that it
    // is in no physics world any more.
    EXPECT_FALSE(kept->InPhysicsWorld());
}

}  // namespace
