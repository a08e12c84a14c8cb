// The physics world's queries: rays, sweeps and overlaps into caller buffers, without allocating.
#include <algorithm>
#include <array>

#include <glm/gtx/quaternion.hpp>

#include "engine/physics/BulletBridge.h"

namespace engine {
namespace {

constexpr int kMaxStartOverlaps = 32;  // colliders a single sweep may start inside; more are rare and ignored

// Decides in the broadphase, before any exact test, whether a query may meet an object. A body
// without solid parts carries an empty shape and is passed over; triggers are the objects without
// contact response, seen just when the caller asks for them.
bool Sees(const btCollisionObject* o, QueryTriggers triggers) {
    if (o->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return false;
    return triggers == QueryTriggers::Collide || o->hasContactResponse();
}

// Keeps the nearest hits, one per collider, in a caller's buffer.
struct HitSink {
    // The span's size is the capacity; the first count entries hold hits.
    std::span<RaycastHit> out;
    int count = 0;
    bool truncated = false;

    // Takes hits in any order. With two places holding distances 3 and 7, a new collider at 5
    // replaces the 7, and one at 9 is dropped; both set truncated, since some collider is missing
    // from the answer either way.
    void Add(const RaycastHit& hit) {
        for (int i = 0; i < count; ++i)
            if (out[static_cast<std::size_t>(i)].collider == hit.collider) {
                // One collider can be hit several times, for example on several triangles of a
                // mesh; the nearer hit stays and no further place is used.
                if (hit.distance < out[static_cast<std::size_t>(i)].distance) out[static_cast<std::size_t>(i)] = hit;
                return;
            }
        if (count < static_cast<int>(out.size())) {
            out[static_cast<std::size_t>(count++)] = hit;
            return;
        }
        truncated = true;
        // With no places there is no farthest entry to read; the caller still learns that
        // something was hit.
        if (out.empty()) return;
        auto farthest = std::max_element(
            out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        if (hit.distance < farthest->distance) *farthest = hit;
    }
    // Sorts the filled part by distance. Equal distances, such as several colliders a sweep starts
    // inside, go by instance id, so their order does not depend on Bullet's traversal.
    QueryCount Finish() {
        std::sort(out.begin(), out.begin() + count, [](const RaycastHit& a, const RaycastHit& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            return a.collider->InstanceId() < b.collider->InstanceId();
        });
        return {count, truncated};
    }
};

RaycastHit MakeHit(ColliderProxy& p, Vec3 point, Vec3 normal, float distance) {
    RaycastHit hit;
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = p.collider;
    hit.rigidbody = p.attached;
    return hit;
}

// Serves both ray queries: with all set it passes hits on to the sink, otherwise it shortens the
// ray at each hit and ends up with the nearest.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& impl;
    QueryTriggers triggers;
    btVector3 from, to;
    float length;
    HitSink* all = nullptr;  // null: keep the nearest only
    RaycastHit nearest;

    RayCallback(const PhysicsWorld::Impl& impl, QueryTriggers triggers, btVector3 from, btVector3 to, float length)
        : impl(impl), triggers(triggers), from(from), to(to), length(length) {}

    // Replaces Bullet's default test of filter groups and masks, so Sees alone decides.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Sees(static_cast<const btCollisionObject*>(proxy->m_clientObject), triggers);
    }
    // Bullet goes on with the ray clipped to the fraction returned here, so the return value
    // controls which later hits are still offered.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound of convex parts Bullet puts the child's index into m_triangleIndex.
        // Without shape info, -1 makes PartOf fall back to the body's first part.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = PartOf(r.m_collisionObject, child);
        // Returning the current fraction leaves the ray as long as it was, as if this object had
        // not been hit.
        if (!p) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction runs from 0 at from to 1 at to: 0.25 on a ray of length 20 gives a distance
        // of 5.
        const RaycastHit hit = MakeHit(*p, FromBt(from.lerp(to, r.m_hitFraction)), FromBt(normal.normalized()),
                                       r.m_hitFraction * length);
        if (all) {
            all->Add(hit);
            return m_closestHitFraction;  // stays at 1 so Bullet keeps reporting farther hits
        }
        // No comparison is needed, because Bullet offers hits within the current fraction.
        // m_collisionObject must be set too: Raycast calls hasHit, which reads it.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        nearest = hit;
        return r.m_hitFraction;
    }
};

// The unused second parameter only picks the overload by type, so one OverlapCallback can collect
// proxies for Sweep and colliders for OverlapSphere.
inline ColliderProxy* EntryFor(ColliderProxy* p, ColliderProxy*) { return p; }
inline Collider* EntryFor(ColliderProxy* p, Collider*) { return p->collider; }
// A proxy's id is its collider's InstanceId, so both overloads rank entries the same way.
inline std::uint64_t IdOf(const ColliderProxy* p) { return p->id; }
inline std::uint64_t IdOf(const Collider* c) { return c->InstanceId(); }

// The colliders a shape overlaps where it stands, as proxies or as colliders.
template <class Entry>
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& impl;
    const btCollisionObject* probe;
    QueryTriggers triggers;
    std::span<Entry> out;
    int count = 0;
    bool truncated = false;

    OverlapCallback(const PhysicsWorld::Impl& impl, const btCollisionObject* probe, QueryTriggers triggers,
                    std::span<Entry> out)
        : impl(impl), probe(probe), triggers(triggers), out(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Sees(static_cast<const btCollisionObject*>(proxy->m_clientObject), triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points of shapes that are merely close; a positive distance is a
        // gap, while exact touching counts as overlap.
        if (cp.getDistance() > 0.0f) return 0;
        // The probe may come as either of the two objects, so the other one and its child index
        // are chosen by comparing pointers.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        ColliderProxy* p = PartOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject(),
                                  firstIsProbe ? index1 : index0);
        if (!p) return 0;
        const Entry e = EntryFor(p, Entry{});
        // A pair of shapes can give several contact points, but a collider takes one place.
        for (int i = 0; i < count; ++i)
            if (out[static_cast<std::size_t>(i)] == e) return 0;
        if (count < static_cast<int>(out.size())) {
            out[static_cast<std::size_t>(count++)] = e;
            return 0;
        }
        // Full: keep the earliest created, so the answer does not hang on Bullet's tree order.
        truncated = true;
        if (out.empty()) return 0;
        auto latest = std::max_element(out.begin(), out.end(), [](auto a, auto b) { return IdOf(a) < IdOf(b); });
        // With ids 4 and 9 in a full buffer, 6 replaces 9, while 12 is dropped.
        if (IdOf(e) < IdOf(*latest)) *latest = e;
        return 0;
    }
};

// The sweep's counterpart of RayCallback, with one addition: colliders in skip are passed through.
// The span is borrowed, so the array behind it must outlive the sweep.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& impl;
    QueryTriggers triggers;
    float length;
    std::span<ColliderProxy* const> skip;  // colliders the sweep starts inside
    HitSink* all = nullptr;
    RaycastHit nearest;
    bool found = false;

    SweepCallback(const PhysicsWorld::Impl& impl, QueryTriggers triggers, float length,
                  std::span<ColliderProxy* const> skip)
        : impl(impl), triggers(triggers), length(length), skip(skip) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Sees(static_cast<const btCollisionObject*>(proxy->m_clientObject), triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = PartOf(r.m_hitCollisionObject, child);
        // A skipped collider must not shorten the sweep, or it would hide what lies beyond it.
        if (!p || std::find(skip.begin(), skip.end(), p) != skip.end()) return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace
                                     ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Bullet gives this point in world space despite the field's name, so it is not
        // transformed; the normal above may still be local and is turned by the object's rotation.
        const RaycastHit hit = MakeHit(*p, FromBt(r.m_hitPointLocal), FromBt(normal.normalized()),
                                       r.m_hitFraction * length);
        if (all) {
            all->Add(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        nearest = hit;
        found = true;
        return r.m_hitFraction;
    }
};

// Checks a cast and gives its unit direction; unit is left alone on failure. The comparisons are
// negated so that NaN fails them too. A direction of (0, 0, 4) gives (0, 0, 1), so maxDistance is
// a world distance and not a multiple of the direction.
bool ValidCast(Vec3 direction, float maxDistance, Vec3& unit) {
    const float length = glm::length(direction);
    if (!(length > 1e-8f) || !(maxDistance > 0.0f) || !std::isfinite(length)) return false;
    unit = direction / length;
    return true;
}

// A capsule along +Y turned onto the segment from p1 to p2, with its pose at the midpoint.
btTransform CapsulePose(Vec3 p1, Vec3 p2) {
    const Vec3 axis = p2 - p1;
    const float length = glm::length(axis);
    Quat rotation = math::kIdentity;
    // glm::rotation needs unit vectors, and nearly equal ends give no usable axis, so those keep
    // the identity rotation. From (0, 0, 0) to (2, 0, 0) the pose sits at (1, 0, 0) with +Y turned
    // onto +X.
    if (length > 1e-6f) rotation = glm::rotation(math::kUp, axis / length);
    return ToBt((p1 + p2) * 0.5f, rotation);
}

}  // namespace

// Sweeps `shape` from `start` along `unit`; fills one nearest hit or every hit.
static QueryCount Sweep(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& start, Vec3 unit,
                        float maxDistance, QueryTriggers triggers, RaycastHit* nearest, std::span<RaycastHit> out,
                        Vec3 origin) {
    // What the shape starts inside is not met by the sweep: reported first (all) or skipped (nearest).
    btCollisionObject probe;
    // The probe borrows the shape for this call and is not added to the world; the cast is there
    // because Bullet takes a non-const pointer.
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(start);
    std::array<ColliderProxy*, kMaxStartOverlaps> inside{};
    OverlapCallback<ColliderProxy*> overlap(impl, &probe, triggers, std::span<ColliderProxy*>(inside));
    // Must run before skip is built, as it fills both inside and overlap.count.
    impl.dynamics.contactTest(&probe, overlap);
    const std::span<ColliderProxy* const> skip(inside.data(), static_cast<std::size_t>(overlap.count));

    btTransform end = start;
    // Only the origin moves; the rotation stays that of the start, so the shape slides without
    // turning.
    end.setOrigin(start.getOrigin() + ToBt(unit * maxDistance));
    SweepCallback callback(impl, triggers, maxDistance, skip);
    HitSink sink{out};
    // A null nearest selects the mode that gathers hits. Start overlaps enter at distance 0, with
    // origin as the point and a normal against the motion; as the callback skips them, the sweep
    // cannot add them again.
    if (!nearest) {
        callback.all = &sink;
        for (ColliderProxy* p : skip) sink.Add(MakeHit(*p, origin, -unit, 0.0f));
    }
    impl.dynamics.convexSweepTest(&shape, start, end, callback);
    if (nearest) {
        // On a miss the caller's hit keeps its old value.
        if (callback.found) *nearest = callback.nearest;
        return {callback.found ? 1 : 0, false};
    }
    QueryCount result = sink.Finish();
    // The start overlaps have their own limit of kMaxStartOverlaps, so the answer can be
    // incomplete even when out had room left.
    result.truncated = result.truncated || overlap.truncated;
    return result;
}

// Finds the nearest hit, and writes hit only when it returns true.
bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, QueryTriggers triggers) {
    Vec3 unit;
    if (!ValidCast(direction, maxDistance, unit)) return false;
    // Brings transforms and settings changed since the last step into Bullet, so the ray meets
    // objects where they are now. It comes after the check, so a refused cast costs no sync.
    impl->Sync();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * maxDistance);
    RayCallback callback(*impl, triggers, from, to, maxDistance);
    impl->dynamics.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    hit = callback.nearest;
    return true;
}

QueryCount PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::span<RaycastHit> out,
                                    QueryTriggers triggers) {
    Vec3 unit;
    if (!ValidCast(direction, maxDistance, unit)) return {};
    impl->Sync();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * maxDistance);
    HitSink sink{out};
    RayCallback callback(*impl, triggers, from, to, maxDistance);
    // Without this the callback would keep a single nearest hit and the sink would stay empty.
    callback.all = &sink;
    impl->dynamics.rayTest(from, to, callback);
    return sink.Finish();
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                              QueryTriggers triggers) {
    Vec3 unit;
    // A zero, negative or NaN radius is refused as a miss.
    if (!ValidCast(direction, maxDistance, unit) || !(radius > 0.0f)) return false;
    impl->Sync();
    const btSphereShape sphere(radius);
    // The empty span is never filled, since passing &hit selects the nearest mode.
    return Sweep(*impl, sphere, ToBt(origin, math::kIdentity), unit, maxDistance, triggers, &hit, {}, origin).count > 0;
}

QueryCount PhysicsWorld::SphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                       std::span<RaycastHit> out, QueryTriggers triggers) {
    Vec3 unit;
    if (!ValidCast(direction, maxDistance, unit) || !(radius > 0.0f)) return {};
    impl->Sync();
    const btSphereShape sphere(radius);
    return Sweep(*impl, sphere, ToBt(origin, math::kIdentity), unit, maxDistance, triggers, nullptr, out, origin);
}

bool PhysicsWorld::CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                               RaycastHit& hit, QueryTriggers triggers) {
    Vec3 unit;
    if (!ValidCast(direction, maxDistance, unit) || !(radius > 0.0f)) return false;
    impl->Sync();
    // Bullet's capsule height is the distance between the centres of its end spheres, so point1
    // and point2 are those centres: points 1 apart with radius 0.5 make a capsule 2 long.
    const btCapsuleShape capsule(radius, glm::length(point2 - point1));
    return Sweep(*impl, capsule, CapsulePose(point1, point2), unit, maxDistance, triggers, &hit, {},
                 (point1 + point2) * 0.5f)
               .count > 0;
}

QueryCount PhysicsWorld::CapsuleCastAll(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                                        std::span<RaycastHit> out, QueryTriggers triggers) {
    Vec3 unit;
    if (!ValidCast(direction, maxDistance, unit) || !(radius > 0.0f)) return {};
    impl->Sync();
    const btCapsuleShape capsule(radius, glm::length(point2 - point1));
    // The midpoint is the position reported for colliders the capsule starts inside.
    return Sweep(*impl, capsule, CapsulePose(point1, point2), unit, maxDistance, triggers, nullptr, out,
                 (point1 + point2) * 0.5f);
}

// Fills out with the colliders touching the sphere, in order of instance id. When they do not fit,
// the lowest ids stay and the result says it is truncated.
QueryCount PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::span<Collider*> out, QueryTriggers triggers) {
    if (!(radius >= 0.0f)) return {};
    impl->Sync();
    // A radius of 0 is allowed and asks about a point; it becomes a tiny sphere so that Bullet has
    // a shape with some size to test.
    const btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btSphereShape*>(&sphere));
    probe.setWorldTransform(ToBt(center, math::kIdentity));
    OverlapCallback<Collider*> callback(*impl, &probe, triggers, out);
    impl->dynamics.contactTest(&probe, callback);
    // Only the filled part is sorted; entries past count are the caller's old values.
    std::sort(out.begin(), out.begin() + callback.count,
              [](const Collider* a, const Collider* b) { return IdOf(a) < IdOf(b); });
    return {callback.count, callback.truncated};
}

}  // namespace engine
