#pragma once
// The physics service: one Bullet dynamics world per World, stepped in the fixed step.
//
// Each step: transforms that changed since the last step move their bodies, Bullet takes exactly
// one step of dt, moving bodies write their poses back to their transforms, and then the step's
// events go out, sorted by the instance ids of the two colliders: trigger entries, trigger exits,
// collision entries, collision stays. Queries fill caller buffers and never allocate.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/PoolUse.h"
#include "engine/core/Subsystem.h"
#include "engine/math/Math.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Queries.h"

namespace engine {

class Collider;
class Rigidbody;
class World;
struct BodyProxy;
struct ColliderProxy;

class PhysicsWorld final : public Subsystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 Gravity() const { return gravity; }
    void SetGravity(Vec3 value);

    // --- Queries. Directions need not be unit length; a zero direction finds nothing. ---------
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                 QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider along the ray, nearest first, one hit each; the nearest are kept when the buffer is full.
    QueryCount RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::span<RaycastHit> out,
                          QueryTriggers triggers = QueryTriggers::Collide);
    // The nearest collider the swept sphere meets; colliders it starts inside are not hits.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                    QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider the sweep meets, nearest first; those it starts inside come first, at distance 0.
    QueryCount SphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance, std::span<RaycastHit> out,
                             QueryTriggers triggers = QueryTriggers::Collide);
    // A capsule whose cap centres are point1 and point2.
    bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                     QueryTriggers triggers = QueryTriggers::Collide);
    QueryCount CapsuleCastAll(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                              std::span<RaycastHit> out, QueryTriggers triggers = QueryTriggers::Collide);
    // Colliders touching or inside the sphere, in creation order (the earliest kept when the buffer is full).
    QueryCount OverlapSphere(Vec3 center, float radius, std::span<Collider*> out,
                             QueryTriggers triggers = QueryTriggers::Collide);

    // Stops (or restores) contacts and trigger reports between the bodies holding the two
    // colliders. It lasts while both stay switched on.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsIgnored(const Collider& a, const Collider& b) const;

    // World-space triangles of every enabled, solid collider marked walkable that no moving body
    // carries; each (b - a) x (c - a) points out of the solid. Both lists are replaced.
    void StaticGeometry(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;

    // Bodies and colliders currently in the Bullet world (for tests and debugging).
    int BodyCount() const;
    int ColliderCount() const;

    // --- Subsystem hooks ---------------------------------------------------------------------
    // Bodies catch up with transforms moved since the last step, whether or not a query between
    // frames already did; otherwise such a query (a bot's line of sight) would change the
    // broadphase's order and a replay without it would drift apart.
    void BeforeFrame() override { SyncTransforms(); }
    void FixedStep(float dt) override;
    void EndOfFrame() override;

    // --- For the physics components ----------------------------------------------------------
    // A collider that wakes switched off (an attack's weapon) gets its proxy, shape and Bullet
    // object now, parked, so its first switch-on in play allocates nothing either.
    void PrepareCollider(Collider& collider);
    void AddCollider(Collider& collider);
    // Out of the world; its shape and Bullet object wait for the next AddCollider.
    void RemoveCollider(Collider& collider);
    // Out for good (the collider is destroyed): what RemoveCollider kept is freed at the frame's end.
    void ForgetCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    // The body's externallyDriven changed (Rigidbody calls it): its Bullet objects' copies follow.
    void DrivenChanged(Rigidbody& body);
    // Brings every body and collider up to date with its transform and fields.
    void SyncTransforms();
    // Its buffers and Bullet's pools, appended to `out`.
    void ReportPools(PoolReport& out) const;
    // The Bullet world; for benchmarks and tests that compare against Bullet itself.
    struct Impl;
    Impl& Internals() { return *impl; }

private:
    World& world;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
