#pragma once
// What every explosion shares: the colliders it reaches, each body pushed once, the ground below.
#include <array>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/physics/Queries.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

class Blast {
public:
    static constexpr int kMaxColliders = 128;  // above what an arena packs into one blast; more warns once

    // Colliders touching the sphere, in the order found.
    std::span<engine::Collider* const> Collect(engine::Behaviour& owner, engine::Vec3 center, float radius);
    // Pushes the collider's body, once per blast however many of its colliders were reached.
    void Push(engine::Collider& collider, float force, engine::Vec3 center, float radius, float upwardsModifier);
    // True the first time `object` is seen in this blast, so it is hurt once per blast.
    bool FirstHit(const engine::GameObject& object);

    // Shakes the drawn view of a player near `center` (look only), by `strength` (1 the
    // strongest) right beside it and fading to nothing kShakeRadius metres away.
    static constexpr float kShakeRadius = 30.0f;
    static void ShakeView(engine::Behaviour& owner, engine::Vec3 center, float strength = 1.0f);

    // The nearest surface below `origin` within `distance` that is not part of `owner`'s object.
    static bool GroundBelow(engine::Behaviour& owner, engine::Vec3 origin, float distance, engine::RaycastHit& hit);

private:
    std::array<engine::Collider*, kMaxColliders> found{};
    std::vector<const engine::Rigidbody*> pushed;
    std::vector<const engine::GameObject*> hit;
};

}  // namespace game
