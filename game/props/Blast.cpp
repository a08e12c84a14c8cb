/*
 * Provides the steps an explosion is built from. Collect begins a pass by forgetting the bodies
 * and objects of the previous one, then Push and FirstHit use those lists to act once per body or
 * object. ShakeView and GroundBelow are static and touch none of that state.
 */
#include "game/props/Blast.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderState.h"

namespace game {

namespace {

bool IsPartOf(const engine::GameObject& candidate, const engine::GameObject& root) {
    // Walks from the candidate up through its parents, so the root itself and anything nested
    // below it count as part of it.
    for (const engine::Transform* t = &candidate.GetTransform(); t; t = t->Parent())
        if (&t->GetGameObject() == &root) return true;
    return false;
}

}  // namespace

void Blast::ShakeView(engine::Behaviour& owner, engine::Vec3 center, float strength) {
    owner.World().Render().ShakeFrom(center, strength, kShakeRadius);
}

std::span<engine::Collider* const> Blast::Collect(engine::Behaviour& owner, engine::Vec3 center, float radius) {
    pushed.clear();
    hit.clear();
    const engine::QueryCount count = owner.World().Physics().OverlapSphere(center, radius, found);
    if (count.truncated)
        owner.World().Log().WarningOnce(
            "Blast#truncated",
            fmt::format("an explosion reached more than {} colliders; the rest were skipped", kMaxColliders));
    // The span views the member array, so it lasts only as long as this Blast and is overwritten
    // by the next Collect.
    return std::span<engine::Collider* const>(found.data(), static_cast<std::size_t>(count.count));
}

void Blast::Push(engine::Collider& collider, float force, engine::Vec3 center, float radius, float upwardsModifier) {
    engine::Rigidbody* body = collider.AttachedRigidbody();
    // Colliders without a rigidbody are skipped. A body with three colliders in reach is pushed
    // for the first and ignored for the other two.
    if (!body || std::find(pushed.begin(), pushed.end(), body) != pushed.end()) return;
    pushed.push_back(body);
    body->AddExplosionForce(force, center, radius, upwardsModifier);
}

bool Blast::FirstHit(const engine::GameObject& object) {
    if (std::find(hit.begin(), hit.end(), &object) != hit.end()) return false;
    hit.push_back(&object);
    return true;
}

bool Blast::GroundBelow(engine::Behaviour& owner, engine::Vec3 origin, float distance, engine::RaycastHit& hit) {
    // The cast starts inside the exploding object's own collider; that is not the ground.
    std::array<engine::RaycastHit, 8> hits;
    const engine::QueryCount count = owner.World().Physics().RaycastAll(origin, -engine::math::kUp, distance, hits,
                                                                        engine::QueryTriggers::Ignore);
    // Takes the first hit outside the owner's hierarchy, so the nearest surface is found only if
    // the hits come nearest first. At most eight hits are looked at, the owner's own included.
    for (int i = 0; i < count.count; ++i)
        if (!IsPartOf(hits[static_cast<std::size_t>(i)].collider->GetGameObject(), owner.GetGameObject())) {
            hit = hits[static_cast<std::size_t>(i)];
            return true;
        }
    return false;
}

}  // namespace game
