#include "game/weapons/BulletScript.h"

#include <utility>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/SurfaceSounds.h"
#include "game/weapons/WeaponHitDispatch.h"

namespace game {

const engine::TypeInfo& BulletScript::Reflect() {
    static const auto info = engine::TypeInfo::For<BulletScript>("BulletScript")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("destroyAfter", &BulletScript::destroyAfter)
                                 .Field("destroyOnImpact", &BulletScript::destroyOnImpact)
                                 .Field("minDestroyTime", &BulletScript::minDestroyTime)
                                 .Field("maxDestroyTime", &BulletScript::maxDestroyTime)
                                 .Field("bloodImpactPrefabs", &BulletScript::bloodImpactPrefabs)
                                 .Field("metalImpactPrefabs", &BulletScript::metalImpactPrefabs)
                                 .Field("dirtImpactPrefabs", &BulletScript::dirtImpactPrefabs)
                                 .Field("concreteImpactPrefabs", &BulletScript::concreteImpactPrefabs);
    return info;
}

void BulletScript::Start() { StartRoutine(DestroyAfter()); }

void BulletScript::FixedUpdate() {
    if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) velocityBeforeStep = body->Velocity();
}

void BulletScript::OnCollisionEnter(const engine::Collision& collision) {
    // A bullet that has already struck an enemy, a prop or a surface is gone at the end of this
    // frame; a second contact in the same step must not hit again.
    if (spent) return;
    engine::GameObject& surface = collision.collider->GetGameObject();
    engine::GameObject& struck = collision.GetGameObject();

    if (surface.CompareTag("Player") || struck.CompareTag("Player")) {
        // The player's own body is never hurt, nor does it stop the bullet: it flies on through.
        World().Log().Warning("Collides with player");
        if (auto* own = GetGameObject().GetComponentInChildren<engine::Collider>())
            World().Physics().IgnoreCollision(*collision.collider, *own);
        if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) body->SetVelocity(velocityBeforeStep);
        return;
    }

    if (destroyOnImpact) World().Destroy(GetGameObject());
    else if (!timerStarted) {
        timerStarted = true;
        StartRoutine(DestroyTimer());
    }

    const std::vector<TemplateAsset>* effect = surface.CompareTag("Blood")      ? &bloodImpactPrefabs
                                               : surface.CompareTag("Metal")    ? &metalImpactPrefabs
                                               : surface.CompareTag("Dirt")     ? &dirtImpactPrefabs
                                               : surface.CompareTag("Concrete") ? &concreteImpactPrefabs
                                                                                : nullptr;
    if (effect) {
        Impact(*effect, collision);  // the effect brings its own sound
        return;
    }
    // Heard before the hit runs, while what was struck is still as it was.
    if (!std::exchange(impactHeard, true))
        PlaySurfaceHit(World(), surface,
                       collision.contactCount > 0 ? collision.contacts[0].point : GetTransform().Position());
    if (surface.CompareTag("ExplosiveBarrel") || surface.CompareTag("GasTank")) {
        SetOffProp(surface, false);
        Spend();
    } else if (DispatchWeaponHit(struck, HitWeapon::Bullet, &GetGameObject())) {
        Spend();
    }
}

void BulletScript::OnTriggerEnter(engine::Collider& other) {
    if (spent) return;
    engine::GameObject& held = other.GetGameObject();
    // Only the held weapons: enemies, pick-ups and the player's own volume are reached through
    // their solid colliders or not at all.
    if (!held.CompareTag("primary") && !held.CompareTag("secondary")) return;
    if (DispatchWeaponHit(held, HitWeapon::Bullet, &GetGameObject())) Spend();
}

void BulletScript::Impact(const std::vector<TemplateAsset>& choices, const engine::Collision& collision) {
    // An empty list leaves no mark, rather than picking past its end.
    if (!choices.empty()) {
        const int pick = World().Random().Range(0, static_cast<int>(choices.size()));
        const TemplateAsset& effect = choices[static_cast<std::size_t>(pick)];
        const engine::Vec3 normal = collision.contactCount > 0 ? collision.contacts[0].normal
                                                               : -GetTransform().Forward();
        if (effect) World().Instantiate(*effect, GetTransform().Position(), engine::math::LookRotation(normal));
    }
    Spend();
}

void BulletScript::Spend() {
    spent = true;
    World().Destroy(GetGameObject());
}

engine::Routine BulletScript::DestroyAfter() {
    co_await engine::Wait(destroyAfter);
    World().Destroy(GetGameObject());
}

engine::Routine BulletScript::DestroyTimer() {
    co_await engine::Wait(World().Random().Range(minDestroyTime, maxDestroyTime));
    World().Destroy(GetGameObject());
}

}  // namespace game
