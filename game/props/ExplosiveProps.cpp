/*
 * Runs the barrel and the gas tank from being set off to being destroyed. SetOffProp only raises a
 * flag on the prop; the prop's own Update sees it and starts its Explode routine, with
 * routineStarted keeping that to one start. After its delay the routine spawns the wreck, runs
 * PropExplosion, spawns the explosion effect and destroys the prop. PropExplosion calls SetOffProp
 * on what it reaches, so a chain travels through flags and delays rather than through nested
 * explosions.
 */
#include "game/props/ExplosiveProps.h"

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/props/Blast.h"

namespace game {

namespace {

engine::Ref<engine::GameObject> SpawnCopy(engine::Behaviour& owner, const PropTemplate& templ, engine::Vec3 position,
                                          engine::Quat rotation, const char* what) {
    // A template that was not assigned throws here, with the owner's type and the field name in
    // the message, before anything is spawned.
    if (!templ) throw engine::MissingReference(fmt::format("{} has no {}", owner.Type().Name(), what));
    return owner.World().Instantiate(*templ, position, rotation);
}

// The blast both props share: push every body within reach, set off the props it reaches.
void PropExplosion(engine::Behaviour& owner, const PropBlast& blast) {
    const engine::Vec3 center = owner.GetTransform().Position();
    Blast pass;
    for (engine::Collider* collider : pass.Collect(owner, center, blast.radius)) {
        // The default force of 4000 becomes 200000 here. Push applies it once per body, with no
        // upward bias.
        pass.Push(*collider, blast.force * 50.0f, center, blast.radius, 0.0f);
        // Runs for every collider reached, so a prop with several colliders may be flagged
        // repeatedly. That is harmless, as setting the flag again changes nothing.
        SetOffProp(collider->GetGameObject(), blast.shortensTankFuse);
    }
}

}  // namespace

bool SetOffProp(engine::GameObject& object, bool shortenTankFuse) {
    // The tag is read on the object that was hit, while the script may sit on it or on a parent,
    // so a child collider needs the tag itself. A tagged object with no such script falls through
    // to false.
    if (object.CompareTag("ExplosiveBarrel")) {
        if (auto* barrel = object.GetComponentInParent<ExplosiveBarrelScript>()) {
            barrel->explode = true;
            return true;
        }
    } else if (object.CompareTag("GasTank")) {
        if (auto* tank = object.GetComponentInParent<GasTankScript>()) {
            tank->isHit = true;
            // The shorter fuse must be stored before the tank's routine reads explosionTimer;
            // setting it together with isHit does that for a tank not yet burning.
            if (shortenTankFuse) tank->explosionTimer = GasTankScript::kChainFuse;
            return true;
        }
    }
    return false;
}

// --- Explosive barrel ---------------------------------------------------------------------------

const engine::TypeInfo& ExplosiveBarrelScript::Reflect() {
    // Built on the first call and shared by all later ones.
    static const auto info = engine::TypeInfo::For<ExplosiveBarrelScript>("ExplosiveBarrelScript")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("randomTime", &ExplosiveBarrelScript::randomTime)
                                 .Field("routineStarted", &ExplosiveBarrelScript::routineStarted)
                                 .Field("explode", &ExplosiveBarrelScript::explode)
                                 .Field("explosionPrefab", &ExplosiveBarrelScript::explosionPrefab)
                                 .Field("destroyedBarrelPrefab", &ExplosiveBarrelScript::destroyedBarrelPrefab)
                                 .Field("minTime", &ExplosiveBarrelScript::minTime)
                                 .Field("maxTime", &ExplosiveBarrelScript::maxTime)
                                 .Field("explosionRadius", &ExplosiveBarrelScript::explosionRadius)
                                 .Field("explosionForce", &ExplosiveBarrelScript::explosionForce);
    return info;
}

void ExplosiveBarrelScript::Update() {
    randomTime = World().Random().Range(minTime, maxTime);
    // explode stays true through the delay, so routineStarted is what stops a new routine from
    // starting each frame.
    if (explode && !routineStarted) {
        routineStarted = true;
        // The delay is passed by value, so the routine keeps this frame's draw, between 0.05 and
        // 0.25 seconds by default, while randomTime goes on changing.
        StartRoutine(Explode(randomTime));
    }
}

engine::Routine ExplosiveBarrelScript::Explode(float delay) {
    co_await engine::Wait(delay);
    engine::Transform& transform = GetTransform();
    SpawnCopy(*this, destroyedBarrelPrefab, transform.Position(), transform.Rotation(), "destroyedBarrelPrefab");
    // The final true shortens the fuse of gas tanks in reach; the tank's own blast passes false
    // and leaves their fuse as it is.
    PropExplosion(*this, {explosionRadius, explosionForce, true});
    Blast::ShakeView(*this, transform.Position());
    engine::RaycastHit ground;
    // The effect is placed on the ground and turned to its normal. With no surface within 50 units
    // below, it is left out and the barrel is still destroyed.
    if (Blast::GroundBelow(*this, transform.Position(), 50.0f, ground))
        SpawnCopy(*this, explosionPrefab, ground.point, engine::math::LookRotation(ground.normal), "explosionPrefab");
    // Comes last because the steps above still use this object's transform and world.
    World().Destroy(GetGameObject());
}

// --- Gas tank -----------------------------------------------------------------------------------

const engine::TypeInfo& GasTankScript::Reflect() {
    static const auto info = engine::TypeInfo::For<GasTankScript>("GasTankScript")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("randomRotationValue", &GasTankScript::randomRotationValue)
                                 .Field("randomValue", &GasTankScript::randomValue)
                                 .Field("routineStarted", &GasTankScript::routineStarted)
                                 .Field("isHit", &GasTankScript::isHit)
                                 .Field("explosionPrefab", &GasTankScript::explosionPrefab)
                                 .Field("destroyedGasTankPrefab", &GasTankScript::destroyedGasTankPrefab)
                                 .Field("explosionTimer", &GasTankScript::explosionTimer)
                                 .Field("rotationSpeed", &GasTankScript::rotationSpeed)
                                 .Field("maxRotationSpeed", &GasTankScript::maxRotationSpeed)
                                 .Field("moveSpeed", &GasTankScript::moveSpeed)
                                 .Field("audioPitchIncrease", &GasTankScript::audioPitchIncrease)
                                 .Field("explosionRadius", &GasTankScript::explosionRadius)
                                 .Field("explosionForce", &GasTankScript::explosionForce)
                                 .Field("lightObject", &GasTankScript::lightObject)
                                 .Field("flameParticles", &GasTankScript::flameParticles)
                                 .Field("smokeParticles", &GasTankScript::smokeParticles)
                                 .Field("flameSound", &GasTankScript::flameSound)
                                 .Field("impactSound", &GasTankScript::impactSound)
                                 .Field("audioHasPlayed", &GasTankScript::audioHasPlayed);
    return info;
}

void GasTankScript::Start() {
    lightObject->intensity = 0.0f;
    // Drawn once per tank, so each keeps one spin about its own z axis: the sign gives the
    // direction and the size the speed. A draw of 20 with rotationSpeed 10 turns it by 4 in a
    // frame of 0.02 s.
    randomValue = static_cast<float>(World().Random().Range(-50, 50));
}

void GasTankScript::Update() {
    if (!isHit) return;
    const float dt = World().Time().deltaTime;
    // Grows by one per second up to the cap. With the default fuse of 3 s it gets to about 3, well
    // under the cap of 10.
    randomRotationValue = std::min(randomRotationValue + dt, maxRotationSpeed);
    // The thrust acts along the tank's own down axis, so its path bends as the tank turns. A tank
    // without a rigidbody still spins and burns.
    if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>())
        body->AddRelativeForce(engine::Vec3(0.0f, -1.0f, 0.0f) * moveSpeed * 50.0f * dt);
    GetTransform().Rotate(engine::Vec3(randomRotationValue, 0.0f, randomValue * rotationSpeed * dt),
                          engine::Space::Self);
    // Play restarts a system's cycle, so only a stopped one is started.
    if (!flameParticles->IsPlaying()) flameParticles->Play();
    if (!smokeParticles->IsPlaying()) smokeParticles->Play();
    // The pitch climbs for as long as the tank burns, by about 1.5 over the default fuse.
    flameSound->pitch += audioPitchIncrease * dt;
    // The sound is started once per tank, so the rising pitch is heard without restarts.
    if (!audioHasPlayed) {
        flameSound->Play();
        audioHasPlayed = true;
    }
    // Lighting the fuse and turning on the light happen once, on the first frame after the hit;
    // the motion above repeats every frame until the tank is destroyed.
    if (!routineStarted) {
        routineStarted = true;
        StartRoutine(Explode());
        lightObject->intensity = 3.0f;
    }
}

void GasTankScript::OnCollisionEnter(const engine::Collision&) { impactSound->Play(); }

engine::Routine GasTankScript::Explode() {
    // The tank keeps flying during this wait, so the position used below is where it ended up, not
    // where it was hit.
    co_await engine::Wait(explosionTimer);
    engine::Transform& transform = GetTransform();
    SpawnCopy(*this, destroyedGasTankPrefab, transform.Position(), transform.Rotation(), "destroyedGasTankPrefab");
    PropExplosion(*this, {explosionRadius, explosionForce, false});
    Blast::ShakeView(*this, transform.Position(), 1.2f);
    // Unlike the barrel's, this effect appears at the tank's own position and rotation, since the
    // tank may be in the air.
    SpawnCopy(*this, explosionPrefab, transform.Position(), transform.Rotation(), "explosionPrefab");
    World().Destroy(GetGameObject());
}

}  // namespace game
