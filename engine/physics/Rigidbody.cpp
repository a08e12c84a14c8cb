/*
 * Passes a body's velocities, forces and sleep state to its Bullet body, and reads and writes
 * constraint names. While the physics world has given the body a proxy, velocity and force calls
 * go to Bullet; without one, velocities and forces gather in the object's own fields. Spin is in
 * degrees here and in radians in Bullet, so it is converted on the way in and out. OnEnable and
 * OnDisable ask the world to add and remove the body, and the force methods leave a kinematic body
 * alone.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/DataError.h"
#include "engine/physics/BulletBridge.h"

namespace engine {
namespace {

// Dump walks this table backwards, so a combination must stand after the flags it is made of, with
// FreezeAll last; otherwise it would be written as its parts.
constexpr std::pair<RigidbodyConstraints, const char*> kConstraintNames[] = {
    {RigidbodyConstraints::None, "None"},
    {RigidbodyConstraints::FreezePositionX, "FreezePositionX"},
    {RigidbodyConstraints::FreezePositionY, "FreezePositionY"},
    {RigidbodyConstraints::FreezePositionZ, "FreezePositionZ"},
    {RigidbodyConstraints::FreezePosition, "FreezePosition"},
    {RigidbodyConstraints::FreezeRotationX, "FreezeRotationX"},
    {RigidbodyConstraints::FreezeRotationY, "FreezeRotationY"},
    {RigidbodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
    {RigidbodyConstraints::FreezeRotation, "FreezeRotation"},
    {RigidbodyConstraints::FreezeAll, "FreezeAll"},
};

RigidbodyConstraints ConstraintByName(const JsonValue& v) {
    if (!v.IsString()) ThrowWrongKind(v, "constraint name");
    for (const auto& [value, name] : kConstraintNames)
        if (v.string == name) return value;
    // The match above is exact, case included, so "freezeAll" ends up here.
    std::string known;
    for (const auto& entry : kConstraintNames) known += (known.empty() ? "" : ", ") + std::string(entry.second);
    throw DataError(v.line, fmt::format("unknown constraint \"{}\" (expected one of {})", v.string, known));
}

}  // namespace

void FieldCodec<RigidbodyConstraints>::Load(RigidbodyConstraints& out, const JsonValue& v, LoadContext&) {
    if (v.IsString()) {
        out = ConstraintByName(v);
        return;
    }
    if (!v.IsArray()) ThrowWrongKind(v, kName);
    // Gathered in a local, so a bad name later in the array throws with `out` unchanged.
    // ["FreezeRotationX", "FreezePositionY"] gives 16 | 4 = 20, and an empty array gives None.
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (const JsonValue& item : v.items) all = all | ConstraintByName(item);
    out = all;
}

std::string FieldCodec<RigidbodyConstraints>::Dump(const RigidbodyConstraints& c) {
    std::string names;
    // Whole groups first, so FreezeRotation dumps as one name rather than three.
    RigidbodyConstraints left = c;
    for (auto it = std::rbegin(kConstraintNames); it != std::rend(kConstraintNames); ++it) {
        const auto [value, name] = *it;
        // None has no bits, so Has would find it in every set. It is skipped, and a body without
        // constraints dumps as [].
        if (value == RigidbodyConstraints::None || !Has(left, value)) continue;
        names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        // Clearing the written bits keeps a group's members from being written again.
        // FreezeRotation with FreezePositionY is 112 + 4 = 116: FreezeRotation is written, 4 is
        // left, and FreezePositionY follows.
        left = static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(left) & ~static_cast<std::uint8_t>(value));
    }
    return "[" + names + "]";
}

const TypeInfo& Rigidbody::Reflect() {
    // Built once, on the first call. The velocities go through their getters and setters, so a
    // value set before there is a proxy lands in the fields and a later one reaches Bullet.
    static const auto info = TypeInfo::For<Rigidbody>("Rigidbody")
                                 .Field("mass", &Rigidbody::mass)
                                 .Field("drag", &Rigidbody::drag)
                                 .Field("angularDrag", &Rigidbody::angularDrag)
                                 .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
                                 .Field("useGravity", &Rigidbody::useGravity)
                                 .Field("isKinematic", &Rigidbody::isKinematic)
                                 .Field("constraints", &Rigidbody::constraints)
                                 .Field("collisionDetection", &Rigidbody::collisionDetection)
                                 .Property("velocity", &Rigidbody::Velocity, &Rigidbody::SetVelocity)
                                 .Property("angularVelocity", &Rigidbody::AngularVelocity,
                                           &Rigidbody::SetAngularVelocity)
                                 .Operation("WakeUp", &Rigidbody::WakeUp)
                                 .Operation("Sleep", &Rigidbody::Sleep);
    return info;
}

Rigidbody::DrivenFlag& Rigidbody::DrivenFlag::operator=(bool driven) {
    if (driven == value) return *this;
    // Stored before physics is told, so IsKinematic already gives the new answer when
    // DrivenChanged looks at the owner.
    value = driven;
    if (owner.proxy) owner.World().Physics().DrivenChanged(owner);
    return *this;
}

void Rigidbody::OnEnable() { World().Physics().AddBody(*this); }
void Rigidbody::OnDisable() {
    World().Physics().RemoveBody(*this);
    // Forces gathered without a Bullet body end here, or they would still be waiting at the next
    // enable.
    pendingForce = pendingTorque = pendingTorqueImpulse = Vec3(0.0f);
}

// A zero, negative, infinite or NaN mass counts as 0.001 kg, so AddForce can divide by the result.
float Rigidbody::SafeMass() const { return std::isfinite(mass) && mass > 0.0f ? mass : 1e-3f; }

Vec3 Rigidbody::Velocity() const { return proxy ? FromBt(proxy->body->getLinearVelocity()) : velocity; }

void Rigidbody::SetVelocity(Vec3 value) {
    if (!proxy) {
        velocity = value;
        return;
    }
    proxy->body->setLinearVelocity(ToBt(value));
    // Setting a velocity does not wake a Bullet body, and a sleeping one is not moved.
    proxy->body->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
    return proxy ? glm::degrees(FromBt(proxy->body->getAngularVelocity())) : angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 value) {
    if (!proxy) {
        angularVelocity = value;
        return;
    }
    proxy->body->setAngularVelocity(ToBt(glm::radians(value)));
    proxy->body->activate(true);
}

Vec3 Rigidbody::Position() const { return GetTransform().Position(); }
Quat Rigidbody::Rotation() const { return GetTransform().Rotation(); }

Vec3 Rigidbody::WorldCenterOfMass() const {
    return proxy ? FromBt(proxy->body->getCenterOfMassPosition()) : GetTransform().Position();
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    // A kinematic body is moved by its transform only; a switched-off one takes nothing.
    if (IsKinematic() || (HasAwoken() && !proxy)) return;
    btRigidBody* body = proxy ? proxy->body.get() : nullptr;
    switch (mode) {
        // Times the mass it is a plain force: 3 metres per second squared on 2 kg becomes 6 N.
        case ForceMode::Acceleration: force *= SafeMass(); [[fallthrough]];
        case ForceMode::Force:
            if (body) body->applyCentralForce(ToBt(force));
            else pendingForce += force;
            break;
        case ForceMode::Impulse:
            // Without a Bullet body the impulse turns into velocity here: 10 N s on 2 kg adds 5
            // m/s.
            if (body) body->applyCentralImpulse(ToBt(force));
            else velocity += force / SafeMass();
            break;
        case ForceMode::VelocityChange:
            // Bullet's impulse calls apply the linear factor themselves but setLinearVelocity does
            // not, so it is applied here; an axis with factor 0 keeps its speed.
            if (body) body->setLinearVelocity(body->getLinearVelocity() + ToBt(force) * body->getLinearFactor());
            else velocity += force;
            break;
    }
    if (body) body->activate(true);
}

void Rigidbody::AddRelativeForce(Vec3 force, ForceMode mode) { AddForce(Rotation() * force, mode); }

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (IsKinematic() || (HasAwoken() && !proxy)) return;
    btRigidBody* body = proxy ? proxy->body.get() : nullptr;
    switch (mode) {
        case ForceMode::Force:
            if (body) body->applyTorque(ToBt(torque));
            else pendingTorque += torque;
            break;
        case ForceMode::Impulse:
            // Without a body this stays an impulse, since turning it into spin takes the inertia,
            // which the fields here do not hold.
            if (body) body->applyTorqueImpulse(ToBt(torque));
            else pendingTorqueImpulse += torque;
            break;
        case ForceMode::Acceleration:
            // Over one step an angular acceleration is a change of spin of a * dt.
            torque *= World().Time().fixedDeltaTime;
            // With a step of 0.02 s, 90 degrees per second squared adds 1.8 degrees per second.
            [[fallthrough]];
        case ForceMode::VelocityChange:
            if (body)
                body->setAngularVelocity(body->getAngularVelocity() +
                                         ToBt(glm::radians(torque)) * body->getAngularFactor());
            else angularVelocity += torque;
            break;
    }
    if (body) body->activate(true);
}

void Rigidbody::AddRelativeTorque(Vec3 torque, ForceMode mode) { AddTorque(Rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (IsKinematic() || (HasAwoken() && !proxy)) return;
    const Vec3 arm = position - WorldCenterOfMass();
    btRigidBody* body = proxy ? proxy->body.get() : nullptr;
    // With the mass multiplied in, only a force or an impulse is left to apply: a VelocityChange
    // of 3 m/s on 2 kg becomes 6 N s.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) force *= SafeMass();
    const bool now = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
    if (!body) {
        AddForce(force, now ? ForceMode::Impulse : ForceMode::Force);
        // Bullet splits an off-centre push the same way, into a central push and a turn of arm x
        // force. The converted mode is passed on, so the mass is not applied twice.
        AddTorque(glm::cross(arm, force), now ? ForceMode::Impulse : ForceMode::Force);
        return;
    }
    if (now) body->applyImpulse(ToBt(force), ToBt(arm));
    else body->applyForce(ToBt(force), ToBt(arm));
    body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    if (IsKinematic() || (HasAwoken() && !proxy)) return;
    const Vec3 centre = WorldCenterOfMass();
    float distance = glm::length(centre - position);
    // Range is taken to the nearest collider point, so a large body can be hit while its centre is
    // outside the radius. The direction below still uses the centre.
    if (proxy && !proxy->parts.empty()) {
        distance = std::numeric_limits<float>::max();
        for (const ColliderProxy* part : proxy->parts)
            distance = std::min(distance, glm::length(part->collider->ClosestPoint(position) - position));
    }
    if (radius > 0.0f && distance > radius) return;
    // With radius 10 and distance 4 the falloff is 0.6, so a force of 100 pushes with 60.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    // The push comes from below the blast when lifted, so bodies beside it go up as well as out.
    Vec3 away = centre - (position - math::kUp * upwardsModifier);
    // For a centre 3 m to the side at the blast's height and a modifier of 4, `away` is 3 out and
    // 4 up, length 5: the push goes 0.6 out and 0.8 up. A centre on the push point itself has no
    // direction and goes straight up.
    const float length = glm::length(away);
    away = length > 1e-6f ? away / length : math::kUp;
    AddForce(away * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vec3 position) { GetTransform().SetPosition(position); }
void Rigidbody::MoveRotation(Quat rotation) { GetTransform().SetRotation(rotation); }

void Rigidbody::Sleep() {
    if (proxy && !IsKinematic()) {
        // Cleared so that the body does not carry on with its old motion when woken.
        proxy->body->setLinearVelocity(btVector3(0, 0, 0));
        proxy->body->setAngularVelocity(btVector3(0, 0, 0));
        proxy->body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (proxy) proxy->body->activate(true);
}

// A body without a proxy, or a kinematic one, counts as awake.
bool Rigidbody::IsSleeping() const { return proxy && !IsKinematic() && !proxy->body->isActive(); }

}  // namespace engine
