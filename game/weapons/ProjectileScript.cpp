/*
 * Carries a launched projectile from its push to its removal. Start or FixedUpdate pushes it, and
 * while it moves its nose follows the velocity. A strike arrives in OnCollisionEnter, which
 * explodes, sets off props and hurts what was struck; with useConstantForce set, ExplodeSelf ends
 * a flight that struck nothing. Both paths call GoInert, which hides the projectile while it waits
 * to be destroyed, and hasCollided keeps ExplodeSelf from exploding again after a strike.
 */
#include "game/weapons/ProjectileScript.h"

#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"
#include "game/props/Blast.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/WeaponHitDispatch.h"

namespace game {

const engine::TypeInfo& ProjectileScript::Reflect() {
    static const auto info = engine::TypeInfo::For<ProjectileScript>("ProjectileScript")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("explodeSelf", &ProjectileScript::explodeSelf)
                                 .Field("useConstantForce", &ProjectileScript::useConstantForce)
                                 .Field("constantForceSpeed", &ProjectileScript::constantForceSpeed)
                                 .Field("explodeAfter", &ProjectileScript::explodeAfter)
                                 .Field("hasStartedExplode", &ProjectileScript::hasStartedExplode)
                                 .Field("hasCollided", &ProjectileScript::hasCollided)
                                 .Field("explosionPrefab", &ProjectileScript::explosionPrefab)
                                 .Field("force", &ProjectileScript::force)
                                 .Field("despawnTime", &ProjectileScript::despawnTime)
                                 .Field("radius", &ProjectileScript::radius)
                                 .Field("power", &ProjectileScript::power)
                                 .Field("usesParticles", &ProjectileScript::usesParticles)
                                 .Field("smokeParticles", &ProjectileScript::smokeParticles)
                                 .Field("flameParticles", &ProjectileScript::flameParticles)
                                 .Field("destroyDelay", &ProjectileScript::destroyDelay);
    return info;
}

void ProjectileScript::Start() {
    // With useConstantForce set the push is left to FixedUpdate, so a projectile gets one or the
    // other, not both.
    if (!useConstantForce)
        if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>())
            body->AddForce(GetTransform().Forward() * force);
    // Backstop for a projectile that strikes nothing: with the default despawnTime it is removed
    // after 30 seconds, without an explosion.
    StartRoutine(DestroyTimer());
}

void ProjectileScript::FixedUpdate() {
    auto* body = GetGameObject().GetComponent<engine::Rigidbody>();
    // Leaving here also skips the self-explosion, which is started further down.
    if (!body) return;
    const engine::Vec3 velocity = body->Velocity();
    // A zero velocity gives no direction to look along, so the last rotation is kept. The turn
    // comes first because the push below goes along Forward.
    if (velocity != engine::Vec3(0.0f)) GetTransform().SetRotation(engine::math::LookRotation(velocity));
    // hasStartedExplode lets this run once: one push and one ExplodeSelf routine, however often
    // FixedUpdate is called.
    if (useConstantForce && !hasStartedExplode) {
        body->AddForce(GetTransform().Forward() * constantForceSpeed);
        StartRoutine(ExplodeSelf());
        hasStartedExplode = true;
    }
}

// The object itself stays, so the routines can run out their delay. Each step sets a fixed state,
// so a second call from ExplodeSelf after a strike does no harm.
void ProjectileScript::GoInert() {
    std::vector<engine::MeshRenderer*> meshes;
    GetGameObject().GetComponentsInChildren(meshes);
    for (engine::MeshRenderer* mesh : meshes) mesh->SetEnabled(false);
    if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) body->isKinematic = true;
    std::vector<engine::Collider*> colliders;
    GetGameObject().GetComponentsInChildren(colliders);
    for (engine::Collider* collider : colliders) collider->isTrigger = true;
    // usesParticles vouches for both references: they are used without a null check, so data that
    // sets it must fill in both.
    if (usesParticles) {
        flameParticles->Stop();
        smokeParticles->Stop();
    }
}

void ProjectileScript::OnCollisionEnter(const engine::Collision& collision) {
    // Only the first strike explodes: a second contact reported in the same step would otherwise
    // explode and hurt again.
    if (hasCollided) return;
    // Also read by ExplodeSelf: if it is still waiting, it then skips its own explosion.
    hasCollided = true;
    GoInert();
    StartRoutine(DestroyTimerAfterCollision());

    // Without contacts, the projectile's own position and the direction opposite its nose stand
    // in.
    const engine::Vec3 point = collision.contactCount > 0 ? collision.contacts[0].point : GetTransform().Position();
    const engine::Vec3 normal = collision.contactCount > 0 ? collision.contacts[0].normal : -GetTransform().Forward();
    if (explosionPrefab) World().Instantiate(*explosionPrefab, point, engine::math::LookRotation(normal));
    Blast::ShakeView(*this, point);

    engine::GameObject& struck = collision.GetGameObject();
    Blast blast;
    bool struckHit = false;
    // The blast is centred on the projectile, not on the contact point. The hit below goes to the
    // struck object, not to the collider in hand, and runs only if the blast collects at least one
    // collider.
    for (engine::Collider* collider : blast.Collect(*this, GetTransform().Position(), radius)) {
        SetOffProp(collider->GetGameObject(), true);
        // The enemy struck is hurt once, however many colliders the blast reaches.
        if (struckHit) continue;
        struckHit = true;
        // Only the enemy rows count for a projectile; a held weapon's row has no operation for it.
        const WeaponHitResult result = DispatchWeaponHit(struck, HitWeapon::Projectile, &GetGameObject());
        // A row with a projectile operation, such as "Target", removes the projectile here. The
        // "primary" row has none, so there the destroyDelay timer does it.
        if (result.applies) World().Destroy(GetGameObject());
    }
}

engine::Routine ProjectileScript::DestroyTimer() {
    co_await engine::Wait(despawnTime);
    World().Destroy(GetGameObject());
}

// The wait counts from the push: with the defaults it explodes at 3 seconds and is destroyed at 5.
engine::Routine ProjectileScript::ExplodeSelf() {
    co_await engine::Wait(explodeAfter);
    // This path itself neither sets off props nor dispatches a hit.
    if (!hasCollided) {
        if (explosionPrefab)
            World().Instantiate(*explosionPrefab, GetTransform().Position(), GetTransform().Rotation());
        Blast::ShakeView(*this, GetTransform().Position());
    }
    GoInert();
    co_await engine::Wait(destroyDelay);
    World().Destroy(GetGameObject());
}

engine::Routine ProjectileScript::DestroyTimerAfterCollision() {
    co_await engine::Wait(destroyDelay);
    World().Destroy(GetGameObject());
}

}  // namespace game
