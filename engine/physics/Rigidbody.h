#pragma once
// A body that physics moves: mass, velocity, forces. Colliders on its object and descendants form its shape.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/math/Math.h"

namespace engine {

struct BodyProxy;

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // metres per second squared over the next step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Axes physics may not move or turn the body along, in world axes.
enum class RigidbodyConstraints : std::uint8_t {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool Has(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) == static_cast<std::uint8_t>(flag);
}

// Written in data as a name or an array of names: "FreezeRotation", ["FreezeRotationX", "FreezePositionY"].
template <>
struct FieldCodec<RigidbodyConstraints> {
    static constexpr const char* kName = "constraint name or array of names";
    static void Load(RigidbodyConstraints& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const RigidbodyConstraints& c);
};

enum class CollisionDetectionMode { Discrete, Continuous };

template <>
struct EnumNames<CollisionDetectionMode> {
    static constexpr std::pair<CollisionDetectionMode, const char*> kNames[] = {
        {CollisionDetectionMode::Discrete, "Discrete"},
        {CollisionDetectionMode::Continuous, "Continuous"},
        {CollisionDetectionMode::Continuous, "ContinuousDynamic"}};
};

class Rigidbody final : public Component {
    ENGINE_REFLECT()
public:
    float mass = 1.0f;                  // kilograms; > 0
    float drag = 0.0f;                  // per second: the share of velocity lost each second, roughly
    float angularDrag = 0.05f;          // per second, for the spin
    float maxAngularVelocity = 400.0f;  // degrees per second; spin is clamped to it after each step
    bool useGravity = true;
    bool isKinematic = false;  // follows its transform; pushes others, is never pushed
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::Discrete;  // Continuous for bullets
    // Set by a navigation agent, never by data: while true the body acts kinematic and follows its
    // transform, and meets no other body so driven (nor their triggers): the crowd keeps them apart.
    // An assignment reaches physics at once: its pair filter reads a copy on the Bullet objects,
    // so a packed horde's pairs are refused without reading each body.
    class DrivenFlag {
    public:
        explicit DrivenFlag(Rigidbody& owner) : owner(owner) {}
        DrivenFlag(const DrivenFlag&) = delete;
        DrivenFlag& operator=(const DrivenFlag&) = delete;
        DrivenFlag& operator=(bool driven);
        operator bool() const { return value; }

    private:
        Rigidbody& owner;
        bool value = false;
    };
    DrivenFlag externallyDriven{*this};

    bool IsKinematic() const { return isKinematic || externallyDriven; }

    // Metres per second, world space.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 value);
    // Degrees per second about each world axis.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 value);
    // The body's pose (the object's pose; between steps the same as its transform).
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 WorldCenterOfMass() const;

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);  // in the body's own axes
    // Newton metres for Force and Impulse; degrees per second (squared) for VelocityChange (Acceleration).
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // A push away from `position` that falls off linearly to nothing at `radius` (measured to the
    // nearest point of the body's colliders; 0 means no falloff). The push comes from a point
    // `upwardsModifier` metres below `position`, so a positive modifier lifts.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    // Kinematic bodies are carried to the pose over the next step; others are placed there.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class ContactEvents;
    float SafeMass() const;

    BodyProxy* proxy = nullptr;  // owned by the PhysicsWorld while the body is in its world
    // Held while there is no Bullet body (before it joins the world, or in Awake of a neighbour).
    Vec3 velocity{0.0f};
    Vec3 angularVelocity{0.0f};  // degrees per second
    Vec3 pendingForce{0.0f};
    Vec3 pendingTorque{0.0f};
    Vec3 pendingTorqueImpulse{0.0f};
};

}  // namespace engine
