/*
 * Drives guns that pick their own target and shoot at it. A repeating search sets `target`;
 * `Update` then turns `partToRotate` toward it, runs `fireCountdown` and calls `Shoot` when that
 * runs out. The concrete guns supply the tag, the clip and the aiming sense through virtual
 * methods, and add their own fields to the shared reflection lists. `StartGun` has to run before
 * any shot, since it starts the search and finds the audio source that `Shoot` plays. The codecs
 * at the end read and write the two small records of templates and spawn points.
 */
#include "game/guns/AutoAimGun.h"

#include <fmt/format.h>

#include <limits>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/MissingReference.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/GameManager.h"
#include "game/hud/HudEvents.h"

namespace game {

namespace {

// Normalised linear interpolation, taking the shorter way round as a rotation blend should.
engine::Quat Nlerp(const engine::Quat& from, const engine::Quat& to, float t) {
    // The caller passes dt * turnSpeed, which a slow frame can push past 1. With turnSpeed 10, a
    // 0.02 s frame blends 0.2 of the way; a 0.25 s frame gives 2.5, cut to 1, and lands on the
    // wanted rotation instead of beyond it.
    t = engine::math::Clamp(t, 0.0f, 1.0f);
    // A quaternion and its negation are the same rotation, so a negative dot product means the
    // other sign of `to` lies nearer. Without the flip the part would swing the long way round.
    const engine::Quat end = glm::dot(from, to) < 0.0f ? -to : to;
    const engine::Quat mixed = from * (1.0f - t) + end * t;
    const float length = glm::length(mixed);
    // A blend of two different unit quaternions is shorter than 1 and must be scaled back to be a
    // rotation again; a zero length cannot be divided by, so `to` stands in.
    return length > 0.0f ? mixed / length : to;
}

}  // namespace

// Returns the same list it was given, so a gun can chain its tag field straight on before calling
// SharedMiddle.
engine::TypeInfo& AutoAimGun::SharedHead(engine::TypeInfo& info) {
    return info.Inherit(engine::Behaviour::Reflect())
        .Field("target", &AutoAimGun::target)
        .Field("range", &AutoAimGun::range)
        .Field("fireRate", &AutoAimGun::fireRate)
        .Field("fireCountdown", &AutoAimGun::fireCountdown);
}

engine::TypeInfo& AutoAimGun::SharedMiddle(engine::TypeInfo& info) {
    return info.Field("partToRotate", &AutoAimGun::partToRotate)
        .Field("turnSpeed", &AutoAimGun::turnSpeed)
        .Field("Prefabs", &AutoAimGun::Prefabs)
        .Field("Spawnpoints", &AutoAimGun::Spawnpoints)
        .Field("enableMuzzleflash", &AutoAimGun::enableMuzzleflash)
        .Field("muzzleParticles", &AutoAimGun::muzzleParticles)
        .Field("enableSparks", &AutoAimGun::enableSparks)
        .Field("sparkParticles", &AutoAimGun::sparkParticles)
        .Field("minSparkEmission", &AutoAimGun::minSparkEmission)
        .Field("maxSparkEmission", &AutoAimGun::maxSparkEmission)
        .Field("muzzleflashLight", &AutoAimGun::muzzleflashLight)
        .Field("lightDuration", &AutoAimGun::lightDuration);
}

void AutoAimGun::StartGun() {
    // The search is named by a string, and both guns register an Operation under that same string
    // in Reflect; rename them together. The zero delay asks for the first search at once.
    InvokeRepeating("UpdateTarget", 0.0f, 0.5f);
    // Replaces whatever the reflected field held before the start.
    audioSource = GetGameObject().GetComponent<engine::AudioSource>();
}

void AutoAimGun::UpdateTarget() {
    std::vector<engine::GameObject*> candidates;
    World().FindObjectsWithTag(TargetTag(), candidates);
    const engine::Vec3 from = GetTransform().Position();
    // Infinity lets the first candidate at any finite distance win. With no candidates `nearest`
    // stays null and the target is cleared below.
    float shortest = std::numeric_limits<float>::infinity();
    engine::GameObject* nearest = nullptr;
    for (engine::GameObject* candidate : candidates) {
        const float distance = engine::math::Distance(from, candidate->GetTransform().Position());
        if (distance < shortest) {  // strict: among equals the first found stays
            shortest = distance;
            nearest = candidate;
        }
    }
    // Range is tested once, on the winner, and its edge counts as inside: with range 15, a nearest
    // object at exactly 15 is taken and one at 15.1 clears the target. The choice then holds until
    // the next search, even if the object moves out of range meanwhile.
    if (nearest && shortest <= range) target = engine::Ref<engine::Transform>(&nearest->GetTransform());
    else target = nullptr;
}

void AutoAimGun::Update() {
    engine::World& world = World();
    // Drawn ahead of the target test, so the value changes every frame, not once per shot; Shoot
    // uses the one from its own frame.
    if (randomMuzzleflash) randomMuzzleflashValue = world.Random().Range(minRandomValue, maxRandomValue);
    if (!target) return;  // none, or its object removed since the last search

    const float dt = world.Time().deltaTime;
    const engine::Vec3 here = GetTransform().Position();
    const engine::Vec3 there = target->Position();
    const engine::Vec3 direction = AimsAway() ? here - there : there - here;
    const engine::Quat look = engine::math::LookRotation(direction, engine::math::kUp);
    // Each frame covers a share of the angle still left, so the turn slows as it closes in. Firing
    // below does not wait for it to finish.
    partToRotate->SetRotation(Nlerp(partToRotate->Rotation(), look, dt * turnSpeed));

    // The countdown stands still without a target, because of the return above. From its default
    // of 0, the first target is shot at on the first frame it is seen. At fireRate 2 that shot
    // sets 0.5, and a 0.02 s frame then leaves 0.48.
    if (fireCountdown <= 0.0f) {
        Shoot();
        fireCountdown = 1.0f / fireRate;
    }
    fireCountdown -= dt;
}

void AutoAimGun::Shoot() {
    audioSource->clip = ShotClip();
    audioSource->Play();

    // Without random mode every shot may flash. With it, only a draw of 1 does: bounds 1 and 5,
    // the upper exclusive, give 1 to 4, so about one shot in four.
    const bool flashThisShot = !randomMuzzleflash || randomMuzzleflashValue == 1;
    if (randomMuzzleflash && flashThisShot && enableSparks)
        sparkParticles->Emit(World().Random().Range(minSparkEmission, maxSparkEmission));
    if (flashThisShot && enableMuzzleflash) {
        muzzleParticles->Emit(1);
        StartRoutine(MuzzleFlashLight());
    }

    engine::World& world = World();
    const engine::Transform& bulletPoint = *Spawnpoints.bulletSpawnPoint;
    engine::Ref<engine::GameObject> bullet = world.Instantiate(*Prefabs.bulletPrefab, bulletPoint.Position(),
                                                               bulletPoint.Rotation());
    engine::Rigidbody* body = bullet->GetComponent<engine::Rigidbody>();
    // A template without the component is reported by name here, before the null pointer would be
    // used for the velocity.
    if (!body)
        throw engine::MissingReference(
            fmt::format("bullet template '{}' has no Rigidbody", Prefabs.bulletPrefab->Name()));
    body->SetVelocity(bullet->GetTransform().Forward() * bulletForce);
    HudEvents::NoteShot(*bullet, GetGameObject());

    const engine::Transform& casingPoint = *Spawnpoints.casingSpawnPoint;
    world.Instantiate(*Prefabs.casingPrefab, casingPoint.Position(), casingPoint.Rotation());
}

engine::Routine AutoAimGun::MuzzleFlashLight() {
    muzzleflashLight->SetEnabled(true);
    // Suspends this routine alone; Update and later shots carry on while the light is lit.
    co_await engine::Wait(lightDuration);
    muzzleflashLight->SetEnabled(false);
}

const engine::TypeInfo& Turret2::Reflect() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const auto info = [] {
        auto i = engine::TypeInfo::For<Turret2>("Turret2");
        SharedHead(i).Field("enemyTag", &Turret2::enemyTag);
        SharedMiddle(i)
            .Field("randomMuzzleflashValue", &Turret2::randomMuzzleflashValue)
            .Field("randomMuzzleflash", &Turret2::randomMuzzleflash)
            .Property("minRandomValue", &Turret2::MinRandomValue, &Turret2::SetMinRandomValue)
            .Field("maxRandomValue", &Turret2::maxRandomValue)
            .Field("audioSource", &Turret2::audioSource)
            .Field("shootSound", &Turret2::shootSound)
            .Field("bulletForce", &Turret2::bulletForce)
            .Operation("UpdateTarget", &Turret2::UpdateTarget);
        return i;
    }();
    return info;
}

void Turret2::Start() {
    // Needs a live GameManager::instance by the time a turret starts.
    GameManager::instance->RegisterTurret(engine::Ref<Turret2>(this));
    StartGun();
}

const engine::TypeInfo& HeavyMachingun::Reflect() {
    static const auto info = [] {
        auto i = engine::TypeInfo::For<HeavyMachingun>("HeavyMachingun");
        // The tag and the clip go by other names than in the turret's list, down to the capital in
        // `ShootSound`, so the two guns' data are not interchangeable.
        SharedHead(i).Field("playersTag", &HeavyMachingun::playersTag);
        SharedMiddle(i)
            .Field("audioSource", &HeavyMachingun::audioSource)
            .Field("randomMuzzleflashValue", &HeavyMachingun::randomMuzzleflashValue)
            .Field("randomMuzzleflash", &HeavyMachingun::randomMuzzleflash)
            .Property("minRandomValue", &HeavyMachingun::MinRandomValue, &HeavyMachingun::SetMinRandomValue)
            .Field("maxRandomValue", &HeavyMachingun::maxRandomValue)
            .Field("ShootSound", &HeavyMachingun::ShootSound)
            .Field("bulletForce", &HeavyMachingun::bulletForce)
            .Operation("UpdateTarget", &HeavyMachingun::UpdateTarget);
        return i;
    }();
    return info;
}

void HeavyMachingun::Start() { StartGun(); }

}  // namespace game

namespace engine {

namespace {

// Reads one record's keys, refusing any it does not know.
void LoadRecord(const JsonValue& v, const char* what,
                const std::function<bool(const std::string&, const JsonValue&)>& readKey) {
    // Checked before the loop, which relies on `members` being those of an object.
    if (!v.IsObject()) ThrowWrongKind(v, what);
    for (const auto& [key, value] : v.members)
        if (!readKey(key, value)) throw DataError(value.line, fmt::format("unknown field \"{}\" in {}", key, what));
}

}  // namespace

void FieldCodec<game::prefabs>::Load(game::prefabs& out, const JsonValue& v, LoadContext& context) {
    using Asset = FieldCodec<std::shared_ptr<const Template>>;
    // Returning false marks a key as unknown and makes LoadRecord throw with that value's line. A
    // key that is absent leaves its member of `out` as it was.
    LoadRecord(v, "prefabs", [&](const std::string& key, const JsonValue& value) {
        if (key == "casingPrefab") Asset::Load(out.casingPrefab, value, context);
        else if (key == "bulletPrefab") Asset::Load(out.bulletPrefab, value, context);
        else return false;
        return true;
    });
}

std::string FieldCodec<game::prefabs>::Dump(const game::prefabs& p) {
    using Asset = FieldCodec<std::shared_ptr<const Template>>;
    // Doubled braces are fmt's escape for a literal one. The keys must stay the same as those Load
    // accepts, or written data would be refused on reading.
    return fmt::format("{{\"casingPrefab\": {}, \"bulletPrefab\": {}}}", Asset::Dump(p.casingPrefab),
                       Asset::Dump(p.bulletPrefab));
}

void FieldCodec<game::spawnpoints>::Load(game::spawnpoints& out, const JsonValue& v, LoadContext& context) {
    using Point = FieldCodec<Ref<Transform>>;
    // Same contract as for prefabs, but the values are references to transforms, not shared
    // templates.
    LoadRecord(v, "spawnpoints", [&](const std::string& key, const JsonValue& value) {
        if (key == "casingSpawnPoint") Point::Load(out.casingSpawnPoint, value, context);
        else if (key == "bulletSpawnPoint") Point::Load(out.bulletSpawnPoint, value, context);
        else return false;
        return true;
    });
}

std::string FieldCodec<game::spawnpoints>::Dump(const game::spawnpoints& s) {
    using Point = FieldCodec<Ref<Transform>>;
    return fmt::format("{{\"casingSpawnPoint\": {}, \"bulletSpawnPoint\": {}}}", Point::Dump(s.casingSpawnPoint),
                       Point::Dump(s.bulletSpawnPoint));
}

}  // namespace engine
