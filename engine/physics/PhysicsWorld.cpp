// The physics service on Bullet. Sections, in order:
//   helpers (damping, live colliders, shape volume)
//   Pair filter: ignored pairs and triggers in the broadphase
//   Impl: building: collider proxies, shapes, placing bodies, body rebuilds and settings, parking
//     switched-off colliders, release
//   Lookups: proxies of Bullet objects, ignored pairs
//   Impl: stepping: Sync (transforms into bodies), WriteBack (bodies into transforms)
//   PhysicsWorld: the public service (FixedStep, bodies and colliders, ignores, static geometry)
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/BulletHeap.h"

#include <LinearMath/btPoolAllocator.h>

namespace engine {
namespace {

constexpr float kBoxMargin = 0.04f;    // Bullet's default; shrunk for boxes thinner than it
constexpr float kMinimumSize = 1e-4f;  // metres; smaller shapes make Bullet's solvers divide by nothing
constexpr float kPoseTolerance = 1e-5f;

// Bullet damps by (1 - d)^dt; this matches a drag that takes velocity / (1 + drag * dt) per step.
float DampingFor(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

// Takes the proxy at `slot` out of its list, the last one moving into its place (as freeing one
// always did), so the world sees the same sequence of proxies either way.
template <class Proxy>
std::unique_ptr<Proxy> TakeSlot(std::vector<std::unique_ptr<Proxy>>& list, std::size_t slot) {
    std::unique_ptr<Proxy> held = std::move(list[slot]);
    list[slot] = std::move(list.back());
    list.pop_back();
    if (slot < list.size()) list[slot]->slot = slot;
    return held;
}

bool StaysLive(const Collider& c) {
    if (!c.Enabled() || c.IsDestroyRequested()) return false;
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        const GameObject& o = t->GetGameObject();
        if (!o.ActiveSelf() || o.IsDestroyRequested()) return false;
    }
    return true;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < kPoseTolerance * kPoseTolerance &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < kPoseTolerance;
}

float ShapeVolume(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    return std::max(d.x() * d.y() * d.z(), 1e-9f);
}

}  // namespace

// --- Pair filter ---------------------------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // Every test refuses on its own, so the order only sets the cost. A packed horde offers mostly
    // pairs of its own members: two bodies a navigation crowd steers, and whatever they carry (the
    // crowd keeps them apart, and nothing of theirs is meant for the other), refused on the flags
    // kept beside the objects' user pointers; then the owners, before the shapes' memory is read.
    if (a->getUserIndex2() == kDriven && b->getUserIndex2() == kDriven) return false;
    const Rigidbody* movingA = impl->MovingOwner(a);
    const Rigidbody* movingB = impl->MovingOwner(b);
    if (movingA && movingA == movingB) return false;  // a body and its own trigger volumes
    if (a->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
        b->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
        return false;
    if (!a->hasContactResponse() || !b->hasContactResponse()) {
        if (!movingA && !movingB) return false;  // a trigger reports what moves through it
    } else {
        const auto* bodyA = btRigidBody::upcast(a);
        const auto* bodyB = btRigidBody::upcast(b);
        const bool dynamicA = bodyA && !bodyA->isStaticOrKinematicObject();
        const bool dynamicB = bodyB && !bodyB->isStaticOrKinematicObject();
        if (!dynamicA && !dynamicB) return false;
    }
    return impl->ignored.empty() || !impl->ObjectsIgnored(a, b);
}

// --- Impl: building ------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(engine::World& w) : world(w) {
    dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Static objects get their bounds updated when they move; sweeping them every step is waste.
    dynamics.setForceUpdateAllAabbs(false);
    filter.impl = this;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& p : colliders)
        if (p->inWorld) dynamics.removeCollisionObject(p->object.get());
    for (auto& b : bodies)
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
}

ColliderProxy& PhysicsWorld::Impl::NewColliderProxy(Collider& c) {
    auto proxy = std::make_unique<ColliderProxy>();
    proxy->collider = &c;
    proxy->transform = &c.GetTransform();
    proxy->id = c.InstanceId();
    proxy->slot = colliders.size();
    ColliderProxy& p = *proxy;
    // Switching off and on moves a proxy between the two lists: room in both for all of them.
    const std::size_t all = colliders.size() + parked.size() + 1;
    auto room = [all](auto& list) {
        if (list.capacity() < all) list.reserve(std::max(all, 2 * list.capacity()));
    };
    room(colliders);
    room(parked);
    colliders.push_back(std::move(proxy));
    colliderById[p.id] = &p;
    c.proxy = &p;
    return p;
}

BodyProxy* PhysicsWorld::Impl::BodyFor(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
        if (const Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>(); rb && rb->proxy) return rb->proxy;
    return nullptr;
}

Rigidbody* PhysicsWorld::Impl::MovingOwner(const btCollisionObject* o) const {
    if (o->getUserIndex() == static_cast<int>(ProxyKind::Body))
        return static_cast<const BodyProxy*>(o->getUserPointer())->rigidbody;
    return static_cast<const ColliderProxy*>(o->getUserPointer())->attached;
}

void PhysicsWorld::Impl::BuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    const ShapeFrame frame = c.Frame();
    p.signature = c.Signature();
    p.scale = frame.scale;
    p.trigger = c.isTrigger;
    p.forMovingBody = ForMovingBody(c);
    if (p.shape) deadShapes.push_back(std::move(p.shape));
    if (p.mesh) deadMeshes.push_back(std::move(p.mesh));

    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 h = glm::max(box->ScaledHalfExtents(frame), Vec3(kMinimumSize));
        auto shape = std::make_unique<btBoxShape>(ToBt(h));
        shape->setMargin(std::min(kBoxMargin, 0.25f * std::min(h.x, std::min(h.y, h.z))));
        p.shape = std::move(shape);
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        p.shape = std::make_unique<btSphereShape>(std::max(sphere->ScaledRadius(frame), kMinimumSize));
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const float r = std::max(capsule->ScaledRadius(frame), kMinimumSize);
        const float segment = capsule->ScaledSegment(frame);
        switch (capsule->direction) {
            case CapsuleAxis::X: p.shape = std::make_unique<btCapsuleShapeX>(r, segment); break;
            case CapsuleAxis::Y: p.shape = std::make_unique<btCapsuleShape>(r, segment); break;
            case CapsuleAxis::Z: p.shape = std::make_unique<btCapsuleShapeZ>(r, segment); break;
        }
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        if (const std::string problem = mesh->Validate(); !problem.empty()) {
            world.Log().Error("MeshCollider on '{}': the mesh {}; it is left out of physics", c.GetGameObject().Path(),
                              problem);
            return;
        }
        if (p.forMovingBody) {
            // Bullet cannot move a triangle soup; a moving body gets the mesh's hull.
            auto hull = std::make_unique<btConvexHullShape>();
            for (Vec3 v : mesh->vertices) hull->addPoint(ToBt(v * frame.scale), false);
            hull->recalcLocalAabb();
            p.shape = std::move(hull);
        } else {
            p.mesh = std::make_unique<btTriangleMesh>(true, false);
            const auto& v = mesh->vertices;
            const auto& t = mesh->triangles;
            for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                p.mesh->addTriangle(ToBt(v[static_cast<std::size_t>(t[i])] * frame.scale),
                                    ToBt(v[static_cast<std::size_t>(t[i + 1])] * frame.scale),
                                    ToBt(v[static_cast<std::size_t>(t[i + 2])] * frame.scale));
            p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
        }
    }
}

bool PhysicsWorld::Impl::ForMovingBody(const Collider& c) const {
    const BodyProxy* body = c.isTrigger ? nullptr : BodyFor(c);
    return body && !body->rigidbody->IsKinematic();
}

bool PhysicsWorld::Impl::ShapeFits(ColliderProxy& p) const {
    const Collider& c = *p.collider;
    if (!p.shape || p.trigger != c.isTrigger || p.signature != c.Signature() || p.scale != c.Frame().scale)
        return false;
    // Only a mesh takes another form on a moving body; for the rest the flag is just kept true.
    const bool moving = ForMovingBody(c);
    if (moving != p.forMovingBody && dynamic_cast<const MeshCollider*>(&c)) return false;
    p.forMovingBody = moving;
    return true;
}

btCollisionObject* PhysicsWorld::Impl::ObjectOf(const ColliderProxy& p) const {
    if (p.object) return p.object.get();
    return p.body ? p.body->body.get() : nullptr;
}

void PhysicsWorld::Impl::Place(ColliderProxy& p) {
    if (!p.shape) return;
    Collider& c = *p.collider;
    BodyProxy* body = BodyFor(c);
    p.attached = body ? body->rigidbody : nullptr;
    p.transformVersion = c.GetTransform().Version();
    if (body && !p.trigger) {
        if (dynamic_cast<const MeshCollider*>(&c) && p.forMovingBody != !body->rigidbody->IsKinematic()) BuildShape(p);
        p.body = body;
        body->parts.push_back(&p);
        RebuildBody(*body);
        return;
    }
    std::unique_ptr<btCollisionObject> object = std::move(p.spareObject);
    if (object) {
        // Made fresh in its own storage: the same object a new one would be, with no allocation.
        object->~btCollisionObject();
        new (object.get()) btCollisionObject();
    } else {
        object = std::make_unique<btCollisionObject>();
    }
    object->setCollisionShape(p.shape.get());
    object->setUserPointer(&p);
    object->setUserIndex(static_cast<int>(ProxyKind::Collider));
    MarkDriven(*object, p.attached);
    int flags = object->getCollisionFlags() |
                (p.attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    const ShapeFrame frame = c.Frame();
    object->setWorldTransform(ToBt(frame.origin, frame.rotation));
    // A trigger carried by a body must keep looking for overlaps; static solids may rest.
    object->forceActivationState(p.attached || p.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    dynamics.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    p.object = std::move(object);
    p.inWorld = true;
}

void PhysicsWorld::Impl::Unplace(ColliderProxy& p) {
    if (BodyProxy* body = p.body) {
        std::erase(body->parts, &p);
        p.body = nullptr;
        RebuildBody(*body);
    }
    if (p.object) {
        if (p.inWorld) dynamics.removeCollisionObject(p.object.get());
        p.spareObject = std::move(p.object);  // out of the world, so nothing in flight reaches it
    }
    p.inWorld = false;
    p.attached = nullptr;
}

void PhysicsWorld::Impl::RebuildBody(BodyProxy& b) {
    btRigidBody& body = *b.body;
    if (b.inWorld) dynamics.removeRigidBody(&body);
    b.inWorld = false;
    if (b.ownShape) deadShapes.push_back(std::move(b.ownShape));

    const Transform& t = b.rigidbody->GetTransform();
    const Vec3 position = t.Position();
    const Quat rotation = t.Rotation();
    const Quat inverse = glm::inverse(rotation);

    // The centre of mass sits at the volume-weighted middle of the parts, in the object's frame.
    Vec3 center{0.0f};
    float total = 0.0f;
    for (ColliderProxy* part : b.parts) {
        const ShapeFrame frame = part->collider->Frame();
        const float weight = ShapeVolume(*part->shape);
        center += weight * (inverse * (frame.origin - position));
        total += weight;
    }
    b.centerOfMass = total > 0.0f ? center / total : Vec3(0.0f);
    const btTransform bodyPose = ToBt(position + rotation * b.centerOfMass, rotation);
    const btTransform toBody = bodyPose.inverse();

    btCollisionShape* shape = nullptr;
    if (b.parts.empty()) {
        b.ownShape = std::make_unique<btEmptyShape>();
        shape = b.ownShape.get();
    } else {
        for (ColliderProxy* part : b.parts) {
            const ShapeFrame frame = part->collider->Frame();
            part->localPose = toBody * ToBt(frame.origin, frame.rotation);
        }
        if (b.parts.size() == 1 && SamePose(b.parts[0]->localPose, btTransform::getIdentity())) {
            shape = b.parts[0]->shape.get();
            b.parts[0]->childIndex = 0;
        } else {
            auto compound = std::make_unique<btCompoundShape>(b.parts.size() > 8);
            for (std::size_t i = 0; i < b.parts.size(); ++i) {
                compound->addChildShape(b.parts[i]->localPose, b.parts[i]->shape.get());
                b.parts[i]->childIndex = static_cast<int>(i);
            }
            shape = compound.get();
            b.ownShape = std::move(compound);
        }
    }
    body.setCollisionShape(shape);
    ApplySettings(b, true);
    body.setWorldTransform(bodyPose);
    body.setInterpolationWorldTransform(bodyPose);
    b.transformVersion = t.Version();
    dynamics.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
}

void PhysicsWorld::Impl::ApplySettings(BodyProxy& b, bool force) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    const bool kinematic = rb.IsKinematic();
    if (!force && kinematic != b.kinematic) {
        // Pairs were filtered for the old kind and mesh parts change form: rebuild from the parts.
        b.kinematic = kinematic;
        for (ColliderProxy* part : b.parts)
            if (dynamic_cast<const MeshCollider*>(part->collider)) BuildShape(*part);
        RebuildBody(b);
        return;
    }
    const float mass = rb.SafeMass();
    if (rb.mass != mass && b.mass != mass)
        world.Log().WarningOnce(
            fmt::format("mass:{}", b.id),
            fmt::format("Rigidbody on '{}': mass {} is not positive; using {}", rb.Name(), rb.mass, mass));
    const bool structural = force || mass != b.mass;
    if (structural) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (kinematic) {
            body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(0.0f, btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.setCollisionFlags(flags);
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.updateInertiaTensor();
        b.mass = mass;
        b.kinematic = kinematic;
    }
    if (structural || rb.drag != b.drag || rb.angularDrag != b.angularDrag || stepDt != b.dampingStep) {
        body.setDamping(DampingFor(rb.drag, stepDt), DampingFor(rb.angularDrag, stepDt));
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampingStep = stepDt;
    }
    const Vec3 gravity = FromBt(dynamics.getGravity());
    if (structural || rb.useGravity != b.useGravity || gravity != b.gravity) {
        body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        b.useGravity = rb.useGravity;
        b.gravity = gravity;
    }
    if (structural || rb.constraints != b.constraints) {
        const RigidbodyConstraints c = rb.constraints;
        auto free = [c](RigidbodyConstraints flag) { return Has(c, flag) ? 0.0f : 1.0f; };
        body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                       free(RigidbodyConstraints::FreezePositionY),
                                       free(RigidbodyConstraints::FreezePositionZ)));
        body.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                        free(RigidbodyConstraints::FreezeRotationY),
                                        free(RigidbodyConstraints::FreezeRotationZ)));
        b.constraints = c;
    }
    if (structural || rb.collisionDetection != b.detection) {
        if (rb.collisionDetection == CollisionDetectionMode::Continuous) {
            // Bullet sweeps a sphere inside the body when it moves more than the threshold in a step.
            btVector3 lo, hi;
            body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 size = hi - lo;
            const float inner = std::max(0.5f * std::min(size.x(), std::min(size.y(), size.z())), kMinimumSize);
            body.setCcdMotionThreshold(inner * 0.5f);
            body.setCcdSweptSphereRadius(inner * 0.8f);
        } else {
            body.setCcdMotionThreshold(0.0f);
        }
        b.detection = rb.collisionDetection;
    }
}

void PhysicsWorld::Impl::Park(ColliderProxy& p) {
    // Out of every lookup, and out of the list the way a freed proxy left it (the last one takes
    // its place), so the world sees the same sequence as when proxies were freed and made anew.
    p.byId = colliderById.extract(p.id);
    std::erase_if(ignored, [&](const auto& pair) { return pair.first == p.id || pair.second == p.id; });
    p.collider->proxy = nullptr;
    p.collider->parked = &p;
    ++p.generation;
    std::unique_ptr<ColliderProxy> held = TakeSlot(colliders, p.slot);
    p.slot = parked.size();
    parked.push_back(std::move(held));
}

ColliderProxy& PhysicsWorld::Impl::Unpark(Collider& c) {
    ColliderProxy& p = *c.parked;
    std::unique_ptr<ColliderProxy> held = TakeSlot(parked, p.slot);
    // Back at the end of the list, where a new proxy would go.
    p.slot = colliders.size();
    colliders.push_back(std::move(held));
    colliderById.insert(std::move(p.byId));
    c.parked = nullptr;
    c.proxy = &p;
    p.receiversStep = 0;
    return p;
}

void PhysicsWorld::Impl::ReleaseParked(Collider& c) {
    ColliderProxy& p = *c.parked;
    c.parked = nullptr;
    deadColliders.push_back(TakeSlot(parked, p.slot));
}

void PhysicsWorld::Impl::ReleaseBody(BodyProxy& b) {
    b.rigidbody->proxy = nullptr;
    deadBodies.push_back(TakeSlot(bodies, b.slot));
}

// --- Lookups ------------------------------------------------------------------------------

ColliderProxy* PartOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() != static_cast<int>(ProxyKind::Body)) return static_cast<ColliderProxy*>(o->getUserPointer());
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    if (b->parts.empty()) return nullptr;
    if (b->parts.size() == 1 || childIndex < 0 || static_cast<std::size_t>(childIndex) >= b->parts.size())
        return b->parts[0];
    return b->parts[static_cast<std::size_t>(childIndex)];
}

ColliderProxy* Solo(const btCollisionObject* o) {
    if (o->getUserIndex() != static_cast<int>(ProxyKind::Body)) return static_cast<ColliderProxy*>(o->getUserPointer());
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    return b->parts.size() == 1 ? b->parts[0] : nullptr;
}

bool PhysicsWorld::Impl::Ignored(std::uint64_t a, std::uint64_t b) const {
    const std::pair<std::uint64_t, std::uint64_t> key{std::min(a, b), std::max(a, b)};
    return std::binary_search(ignored.begin(), ignored.end(), key);
}

bool PhysicsWorld::Impl::ObjectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
    auto each = [](const btCollisionObject* o, auto&& visit) {
        if (o->getUserIndex() == static_cast<int>(ProxyKind::Body)) {
            for (const ColliderProxy* part : static_cast<const BodyProxy*>(o->getUserPointer())->parts)
                if (visit(part->id)) return true;
            return false;
        }
        return static_cast<bool>(visit(static_cast<const ColliderProxy*>(o->getUserPointer())->id));
    };
    return each(a, [&](std::uint64_t ida) { return each(b, [&](std::uint64_t idb) { return Ignored(ida, idb); }); });
}

// --- Impl: stepping ------------------------------------------------------------------------

void PhysicsWorld::Impl::Sync() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyProxy& b = *bodies[i];
        ApplySettings(b, false);
        btRigidBody& body = *b.body;
        const Transform& t = *b.transform;
        if (t.Version() != b.transformVersion) {
            const Quat rotation = t.Rotation();
            const btTransform pose = ToBt(t.Position() + rotation * b.centerOfMass, rotation);
            body.setWorldTransform(pose);
            // A kinematic body keeps its last pose as the step's start so Bullet derives its velocity.
            if (!b.kinematic) {
                body.setInterpolationWorldTransform(pose);
                body.activate(true);
            }
            dynamics.updateSingleAabb(&body);
            b.transformVersion = t.Version();
        }
        b.preStepVelocity = body.getLinearVelocity();
    }
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderProxy& p = *colliders[i];
        Collider& c = *p.collider;
        const std::uint64_t version = p.transform->Version();
        const bool reshape = c.isTrigger != p.trigger || c.Signature() != p.signature;
        if (!reshape && version == p.transformVersion) continue;
        p.transformVersion = version;
        const ShapeFrame frame = c.Frame();
        if (reshape || frame.scale != p.scale) {
            Unplace(p);
            BuildShape(p);
            Place(p);
            continue;
        }
        const btTransform pose = ToBt(frame.origin, frame.rotation);
        if (p.object) {
            p.object->setWorldTransform(pose);
            if (p.inWorld) dynamics.updateSingleAabb(p.object.get());
        } else if (BodyProxy* b = p.body) {
            // A part moved within its body (an animated child): update the compound, or rebuild a single part.
            const btTransform local = b->body->getWorldTransform().inverse() * pose;
            if (SamePose(local, p.localPose)) continue;
            if (auto* compound = dynamic_cast<btCompoundShape*>(b->ownShape.get())) {
                p.localPose = local;
                compound->updateChildTransform(p.childIndex, local, true);
                if (b->inWorld) dynamics.updateSingleAabb(b->body.get());
            } else {
                RebuildBody(*b);
            }
        }
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyProxy& b = *bodies[i];
        btRigidBody& body = *b.body;
        if (b.kinematic || !b.inWorld || !body.isActive()) continue;
        const float maxSpin = glm::radians(std::max(0.0f, b.rigidbody->maxAngularVelocity));
        if (const btScalar spin = body.getAngularVelocity().length(); spin > maxSpin)
            body.setAngularVelocity(body.getAngularVelocity() * (maxSpin / spin));
        const btTransform& pose = body.getWorldTransform();
        const Quat rotation = FromBt(pose.getRotation());
        Transform& t = *b.transform;
        t.SetPosition(FromBt(pose.getOrigin()) - rotation * b.centerOfMass);
        t.SetRotation(rotation);
        // Our own write moved the parts with the body; only later changes are the game's.
        b.transformVersion = t.Version();
        for (ColliderProxy* part : b.parts) part->transformVersion = part->transform->Version();
    }
}

// --- PhysicsWorld --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& w) : world(w), impl(std::make_unique<Impl>(w)) {
    bullet_heap::Install();  // done before main already: naming it links the heap in
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec3 value) {
    gravity = value;
    impl->dynamics.setGravity(ToBt(value));
}

void PhysicsWorld::SyncTransforms() { impl->Sync(); }

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0.0f)) return;
    impl->stepDt = dt;
    impl->Sync();
    // One step of exactly dt: the World's clock already fixed the step, so no substeps here.
    impl->dynamics.stepSimulation(dt, 0, dt);
    impl->WriteBack();
    impl->events.Collect(impl->dispatcher);
    impl->events.Deliver();
}

void PhysicsWorld::EndOfFrame() {
    impl->deadColliders.clear();
    impl->deadBodies.clear();
    impl->deadShapes.clear();
    impl->deadMeshes.clear();
}

void PhysicsWorld::PrepareCollider(Collider& collider) {
    // A mesh is left for its switch-on: a broken one is reported only if it is ever used.
    if (collider.proxy || collider.parked || collider.Enabled() || dynamic_cast<const MeshCollider*>(&collider)) return;
    // Last in the list, so parking it moves no other proxy: the world sees nothing of this.
    ColliderProxy& p = impl->NewColliderProxy(collider);
    impl->BuildShape(p);
    if (p.trigger || !impl->BodyFor(collider))
        p.spareObject = std::make_unique<btCollisionObject>();  // it stands alone
    impl->Park(p);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.proxy) return;
    if (collider.parked) {
        ColliderProxy& p = impl->Unpark(collider);
        if (!impl->ShapeFits(p)) impl->BuildShape(p);
        impl->Place(p);
        return;
    }
    ColliderProxy& p = impl->NewColliderProxy(collider);
    impl->BuildShape(p);
    impl->Place(p);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    ColliderProxy* p = collider.proxy;
    if (!p) return;
    impl->Unplace(*p);
    impl->Park(*p);
}

void PhysicsWorld::ForgetCollider(Collider& collider) {
    RemoveCollider(collider);
    if (collider.parked) impl->ReleaseParked(collider);
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.proxy) return;
    auto proxy = std::make_unique<BodyProxy>();
    BodyProxy& b = *proxy;
    b.rigidbody = &rb;
    b.transform = &rb.GetTransform();
    b.id = rb.InstanceId();
    b.slot = impl->bodies.size();
    b.ownShape = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(rb.SafeMass(), nullptr, b.ownShape.get(), btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(static_cast<int>(ProxyKind::Body));
    MarkDriven(*b.body, &rb);
    b.body->setLinearVelocity(ToBt(rb.velocity));
    b.body->setAngularVelocity(ToBt(glm::radians(rb.angularVelocity)));
    impl->bodies.push_back(std::move(proxy));
    impl->events.Reserve(impl->bodies.size());
    rb.proxy = &b;

    // Colliders below that now belong to this body leave their old place for it.
    std::vector<Collider*> found;
    rb.GetGameObject().GetComponentsInChildren<Collider>(found);
    std::vector<ColliderProxy*> moving;
    for (Collider* c : found)
        if (c->proxy && impl->BodyFor(*c) == &b) {
            impl->Unplace(*c->proxy);
            moving.push_back(c->proxy);
        }
    for (ColliderProxy* p : moving) {
        if (p->trigger || !p->shape) continue;
        if (dynamic_cast<const MeshCollider*>(p->collider) && p->forMovingBody != !rb.IsKinematic())
            impl->BuildShape(*p);
        p->body = &b;
        p->attached = &rb;
        p->transformVersion = p->collider->GetTransform().Version();
        b.parts.push_back(p);
    }
    impl->RebuildBody(b);
    for (ColliderProxy* p : moving)
        if (p->trigger) impl->Place(*p);

    if (!rb.IsKinematic()) {
        b.body->applyCentralForce(ToBt(rb.pendingForce));
        b.body->applyTorque(ToBt(rb.pendingTorque));
        b.body->applyTorqueImpulse(ToBt(rb.pendingTorqueImpulse));
    }
    rb.pendingForce = rb.pendingTorque = rb.pendingTorqueImpulse = Vec3(0.0f);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy;
    if (!b) return;
    rb.velocity = FromBt(b->body->getLinearVelocity());
    rb.angularVelocity = glm::degrees(FromBt(b->body->getAngularVelocity()));
    if (b->inWorld) impl->dynamics.removeRigidBody(b->body.get());
    b->inWorld = false;
    std::vector<ColliderProxy*> orphans = std::move(b->parts);
    b->parts.clear();
    for (ColliderProxy* p : orphans) {
        p->body = nullptr;
        p->attached = nullptr;
    }
    for (auto& p : impl->colliders)
        if (p->attached == &rb) {
            impl->Unplace(*p);
            orphans.push_back(p.get());
        }
    impl->ReleaseBody(*b);
    // Colliders that stay on become static or join a body further up.
    for (ColliderProxy* p : orphans)
        if (StaysLive(*p->collider)) impl->Place(*p);
}

void PhysicsWorld::DrivenChanged(Rigidbody& rb) {
    if (!rb.proxy) return;  // out of the world: AddBody and Place mark its objects
    MarkDriven(*rb.proxy->body, &rb);
    for (const auto& p : impl->colliders)
        if (p->attached == &rb && p->object) MarkDriven(*p->object, &rb);
}

void PhysicsWorld::ReportPools(PoolReport& out) const {
    const Impl& i = *impl;
    out.push_back({"bodies", i.bodies.size(), i.bodies.capacity()});
    out.push_back({"colliders", i.colliders.size(), i.colliders.capacity()});
    out.push_back({"parked colliders", i.parked.size(), i.parked.capacity()});
    // A map allocates a node per entry; parked proxies keep theirs, so only the buckets can grow.
    out.push_back({"collider lookup buckets", i.colliderById.size(), i.colliderById.bucket_count()});
    out.push_back({"freed at frame end", i.deadColliders.size() + i.deadBodies.size(),
                   i.deadColliders.capacity() + i.deadBodies.capacity()});
    out.push_back({"shapes freed at frame end", i.deadShapes.size(), i.deadShapes.capacity()});
    i.events.ReportPools(out);
    // Bullet's fixed pools; past their capacity it takes each manifold or algorithm from the heap.
    auto& configuration = const_cast<btDefaultCollisionConfiguration&>(i.configuration);
    const btPoolAllocator* manifolds = configuration.getPersistentManifoldPool();
    const btPoolAllocator* algorithms = configuration.getCollisionAlgorithmPool();
    out.push_back({"Bullet manifolds", static_cast<std::size_t>(i.dispatcher.getNumManifolds()),
                   static_cast<std::size_t>(manifolds->getMaxCount())});
    out.push_back({"Bullet pair algorithms", static_cast<std::size_t>(algorithms->getUsedCount()),
                   static_cast<std::size_t>(algorithms->getMaxCount())});
    const btOverlappingPairCache* pairs = i.broadphase.getOverlappingPairCache();
    out.push_back(
        {"Bullet pairs", static_cast<std::size_t>(pairs->getNumOverlappingPairs()),
         static_cast<std::size_t>(const_cast<btOverlappingPairCache*>(pairs)->getOverlappingPairArray().capacity())});
    out.push_back({"Bullet objects", static_cast<std::size_t>(i.dynamics.getNumCollisionObjects()),
                   static_cast<std::size_t>(i.dynamics.getCollisionObjectArray().capacity())});
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl->bodies.size()); }

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(std::count_if(impl->colliders.begin(), impl->colliders.end(),
                                          [](const auto& p) { return p->inWorld || p->body; }));
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const std::pair<std::uint64_t, std::uint64_t> key{std::min(a.InstanceId(), b.InstanceId()),
                                                      std::max(a.InstanceId(), b.InstanceId())};
    auto at = std::lower_bound(impl->ignored.begin(), impl->ignored.end(), key);
    const bool present = at != impl->ignored.end() && *at == key;
    btCollisionObject* oa = a.proxy ? impl->ObjectOf(*a.proxy) : nullptr;
    btCollisionObject* ob = b.proxy ? impl->ObjectOf(*b.proxy) : nullptr;
    const bool bothInWorld = oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle();
    if (ignore) {
        if (!present) impl->ignored.insert(at, key);
        // Drop the pair now so its contacts stop pushing from the next step on.
        if (bothInWorld)
            impl->dynamics.getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(),
                                                                 &impl->dispatcher);
    } else if (present) {
        impl->ignored.erase(at);
        // The broadphase only offers a pair when it first overlaps; make it look again.
        if (bothInWorld) {
            impl->dynamics.refreshBroadphaseProxy(oa);
            impl->dynamics.refreshBroadphaseProxy(ob);
        }
    }
}

bool PhysicsWorld::IsIgnored(const Collider& a, const Collider& b) const {
    return impl->Ignored(a.InstanceId(), b.InstanceId());
}

void PhysicsWorld::StaticGeometry(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
    vertices.clear();
    triangles.clear();
    std::vector<const Collider*> walkable;
    for (const auto& p : impl->colliders) {
        const Collider& c = *p->collider;
        if (c.isTrigger || !c.walkable || !p->shape) continue;
        if (const Rigidbody* rb = c.AttachedRigidbody(); rb && !rb->IsKinematic()) continue;
        walkable.push_back(&c);
    }
    // Creation order, so the same scene always gives the same mesh.
    std::sort(walkable.begin(), walkable.end(),
              [](const Collider* x, const Collider* y) { return x->InstanceId() < y->InstanceId(); });
    for (const Collider* c : walkable) c->AppendTriangles(vertices, triangles);
}

}  // namespace engine
