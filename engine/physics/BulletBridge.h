#pragma once
// Internal to engine/physics: the Bullet objects behind colliders and bodies, and conversions.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactEvents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBt(Vec3 origin, Quat rotation) { return btTransform(ToBt(rotation), ToBt(origin)); }

// What a btCollisionObject's user pointer leads to, kept in its user index.
enum class ProxyKind : int { Body = 1, Collider = 2 };

// In a btCollisionObject's second user index: whether the body that moves it (MovingOwner) is
// driven by a crowd, kept beside the user pointer so the pair filter refuses two such objects by
// reading nothing else. Set on every object before it joins the world, and on each change.
inline constexpr int kNotDriven = 0;
inline constexpr int kDriven = 1;
inline void MarkDriven(btCollisionObject& o, const Rigidbody* owner) {
    o.setUserIndex2(owner && owner->externallyDriven ? kDriven : kNotDriven);
}

struct BodyProxy;

// A collider in the Bullet world: a part of its body's shape, or an object of its own (a static
// solid, or a trigger volume, which never joins a compound so it can keep its no-response flag).
//
// Switching a collider off parks its proxy instead of freeing it: out of the world and of every
// lookup, with its shape, its Bullet object and its map entry kept for the next switch-on (an
// attack's weapon goes on and off all game long, and a frame should not allocate).
struct ColliderProxy {
    using ByIdNode = std::unordered_map<std::uint64_t, ColliderProxy*>::node_type;

    Collider* collider = nullptr;
    const Transform* transform = nullptr;            // the collider's, kept so a sync goes one step less far
    std::uint64_t id = 0;                            // the collider's instance id
    std::unique_ptr<btCollisionShape> shape;         // null when the collider's data cannot make one
    std::unique_ptr<btTriangleMesh> mesh;            // a mesh shape's triangles
    std::unique_ptr<btCollisionObject> object;       // set when the collider stands on its own
    std::unique_ptr<btCollisionObject> spareObject;  // its last own object, out of the world, for reuse
    BodyProxy* body = nullptr;                       // the body whose shape it is part of
    Rigidbody* attached = nullptr;                   // the body it belongs to (also for a trigger on a body)
    int childIndex = 0;                              // its place in the body's compound
    bool inWorld = false;                            // its own object is in the Bullet world
    std::size_t slot = 0;                            // index in Impl::colliders, or in Impl::parked
    ByIdNode byId;                                   // its colliderById entry while parked
    std::uint32_t generation = 0;                    // bumped at each parking, so older contacts miss it

    // What the shape was built from; a difference rebuilds it.
    ShapeSignature signature;
    Vec3 scale{1.0f};
    bool trigger = false;
    bool forMovingBody = false;
    std::uint64_t transformVersion = 0;
    btTransform localPose = btTransform::getIdentity();  // in the body's frame, when part of one

    // Its behaviours for this step's events (ContactEvents), found once per step: components are only ever
    // freed at the end of a frame, so the list stays valid while the step's events go out.
    std::uint64_t receiversStep = 0;
    std::uint32_t receiversFirst = 0;
    std::uint32_t receiversCount = 0;
};

struct BodyProxy {
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the body's, kept so a sync goes one step less far
    std::uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> ownShape;  // the compound or the empty shape; null when a single part serves
    std::vector<ColliderProxy*> parts;           // compound children, in order
    Vec3 centerOfMass{0.0f};                     // in the object's frame, unscaled
    std::uint64_t transformVersion = 0;
    bool inWorld = false;
    std::size_t slot = 0;
    btVector3 preStepVelocity{0, 0, 0};

    // Settings last given to Bullet.
    bool kinematic = false;
    float mass = -1.0f;
    float drag = -1.0f;
    float angularDrag = -1.0f;
    float dampingStep = 0.0f;
    bool useGravity = true;
    Vec3 gravity{0.0f};
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode detection = CollisionDetectionMode::Discrete;
};

// Keeps pairs that can never matter out of Bullet: static against static, no moving solid on
// either side, a body against its own triggers, two crowd-steered bodies (and their triggers)
// against each other, and pairs the game asked to ignore.
struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// The collider behind a Bullet object, or a body's part at `childIndex` (out of range: its first);
// null for a body with no parts.
ColliderProxy* PartOf(const btCollisionObject* o, int childIndex);
// Its only collider, or null when it has several or none.
ColliderProxy* Solo(const btCollisionObject* o);

struct PhysicsWorld::Impl {
    explicit Impl(engine::World& world);
    ~Impl();

    engine::World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;

    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<ColliderProxy>> parked;              // of colliders switched off
    std::unordered_map<std::uint64_t, ColliderProxy*> colliderById;  // live colliders only
    // Removed this frame; freed at its end so nothing in flight points at freed memory.
    std::vector<std::unique_ptr<BodyProxy>> deadBodies;
    std::vector<std::unique_ptr<ColliderProxy>> deadColliders;
    std::vector<std::unique_ptr<btCollisionShape>> deadShapes;
    std::vector<std::unique_ptr<btTriangleMesh>> deadMeshes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ignored;  // sorted collider id pairs, lower first

    ContactEvents events{world, colliderById};

    float stepDt = 0.02f;

    // --- Building --------------------------------------------------------------------------
    ColliderProxy& NewColliderProxy(Collider& c);
    void BuildShape(ColliderProxy& p);
    void Place(ColliderProxy& p);    // into the world: a part of its body, or on its own
    void Unplace(ColliderProxy& p);  // out of the world, keeping the proxy
    void RebuildBody(BodyProxy& b);
    void ApplySettings(BodyProxy& b, bool force);
    void Park(ColliderProxy& p);
    ColliderProxy& Unpark(Collider& c);
    void ReleaseParked(Collider& c);
    bool ShapeFits(ColliderProxy& p) const;  // the kept shape is what BuildShape would make now
    void ReleaseBody(BodyProxy& b);
    BodyProxy* BodyFor(const Collider& c) const;  // the nearest body above it in the world
    bool ForMovingBody(const Collider& c) const;  // a solid part of a body that is not kinematic
    Rigidbody* MovingOwner(const btCollisionObject* o) const;

    // --- Stepping --------------------------------------------------------------------------
    void Sync();
    void WriteBack();

    // --- Lookups ---------------------------------------------------------------------------
    bool Ignored(std::uint64_t a, std::uint64_t b) const;
    bool ObjectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;
    btCollisionObject* ObjectOf(const ColliderProxy& p) const;
};

}  // namespace engine
