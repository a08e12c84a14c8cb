#pragma once
// What a collision event tells each side: the other collider and body, where they touch, how fast.
#include <array>
#include <span>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
    Vec3 point{0.0f};         // world space, midway between the two surfaces
    Vec3 normal{0.0f};        // unit; points from the other collider toward this one
    float separation = 0.0f;  // metres; negative while the two overlap
};

struct Collision {
    static constexpr int kMaxContacts = 8;  // Bullet keeps at most four per manifold; compounds may add more

    Collider* collider = nullptr;    // the other side's collider; never null in an event
    Rigidbody* rigidbody = nullptr;  // the other side's body, null for a static collider
    Vec3 relativeVelocity{0.0f};     // the other side's velocity minus this one's, before the step
    std::array<ContactPoint, kMaxContacts> contacts{};
    int contactCount = 0;

    std::span<const ContactPoint> Contacts() const {
        return std::span(contacts).first(static_cast<std::size_t>(contactCount));
    }
    // The object struck: the other body's object, or the other collider's when it has no body.
    GameObject& GetGameObject() const;
};

}  // namespace engine
