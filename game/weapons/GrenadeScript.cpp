/*
 * Carries a grenade from the throw to its explosion. `Awake` fixes direction and force and adds
 * spin, then `Start` applies the throw and begins the fuse. Bounces only play a sound and don't
 * shorten the wait. When the fuse ends, `ExplosionTimer` shows the blast, pushes what it
 * collected, passes on prop and weapon hits, and removes the grenade.
 */
#include "game/weapons/GrenadeScript.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/props/Blast.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/WeaponHitDispatch.h"

namespace game {

const engine::TypeInfo& GrenadeScript::Reflect() {
    static const auto info = engine::TypeInfo::For<GrenadeScript>("GrenadeScript")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("grenadeTimer", &GrenadeScript::grenadeTimer)
                                 .Field("explosionPrefab", &GrenadeScript::explosionPrefab)
                                 .Field("radius", &GrenadeScript::radius)
                                 .Field("power", &GrenadeScript::power)
                                 .Field("minimumForce", &GrenadeScript::minimumForce)
                                 .Field("maximumForce", &GrenadeScript::maximumForce)
                                 .Field("throwForce", &GrenadeScript::throwForce)
                                 .Field("impactSound", &GrenadeScript::impactSound);
    return info;
}

void GrenadeScript::Awake() {
    // The spin can turn the grenade a long way in the step before Start; the throw keeps the
    // direction it left the hand in.
    throwDirection = GetTransform().Forward();
    // Overwrites whatever value the reflected `throwForce` field held; to tune the throw, change
    // the two limits.
    throwForce = World().Random().Range(minimumForce, maximumForce);
    const float spin = static_cast<float>(World().Random().Range(500, 1500));
    if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>())
        body->AddRelativeTorque(engine::Vec3(spin, 0.0f, 0.0f));
}

void GrenadeScript::Start() {
    if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) body->AddForce(throwDirection * throwForce);
    StartRoutine(ExplosionTimer());
}

void GrenadeScript::OnCollisionEnter(const engine::Collision&) { impactSound->Play(); }

engine::Routine GrenadeScript::ExplosionTimer() {
    co_await engine::Wait(grenadeTimer);
    // Read after the wait, so the blast is centred where the grenade has come to, not where it was
    // thrown.
    const engine::Vec3 center = GetTransform().Position();
    Blast::ShakeView(*this, center);
    engine::RaycastHit ground;
    // The effect needs ground found within the 50 limit; the pushes and hits below happen either
    // way.
    if (Blast::GroundBelow(*this, center, 50.0f, ground) && explosionPrefab)
        World().Instantiate(*explosionPrefab, ground.point, engine::math::LookRotation(ground.normal));

    Blast blast;
    for (engine::Collider* collider : blast.Collect(*this, center, radius)) {
        // Comes before the prop test, so props are pushed too. The default power gives 350 × 5 =
        // 1750.
        blast.Push(*collider, power * 5.0f, center, radius, 3.0f);
        engine::GameObject& object = collider->GetGameObject();
        if (SetOffProp(object, true)) continue;
        // An enemy with several colliders inside the blast is hurt once, not once per collider.
        if (blast.FirstHit(object)) DispatchWeaponHit(object, HitWeapon::Grenade, &GetGameObject());
    }
    // Last, because the hits above are handed this object as their source.
    World().Destroy(GetGameObject());
}

}  // namespace game
