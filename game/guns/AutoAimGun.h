#pragma once
// The auto-aiming guns: the level-9 turret (Turret2) and the helicopter's gun (HeavyMachingun).
// Both search for the nearest tagged object twice a second, turn a part toward it and fire.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
class Light;
class ParticleSystem;
class Template;
class Transform;
}  // namespace engine

namespace game {

// The bullet and casing templates a gun copies on each shot.
struct prefabs {
    std::shared_ptr<const engine::Template> casingPrefab;
    std::shared_ptr<const engine::Template> bulletPrefab;
};

// Where a shot's bullet and casing appear; the bullet leaves along bulletSpawnPoint's forward axis.
struct spawnpoints {
    engine::Ref<engine::Transform> casingSpawnPoint;
    engine::Ref<engine::Transform> bulletSpawnPoint;
};

// The steps both guns share; each gun keeps its own names for the fields that differ.
class AutoAimGun : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;  // set only by the search; none when nothing is in range
    float range = 15.0f;                    // metres, search radius
    float fireRate = 1.0f;                  // shots per second
    float fireCountdown = 0.0f;             // seconds until the next shot may fire
    engine::Ref<engine::Transform> partToRotate;
    float turnSpeed = 10.0f;  // interpolation factor per second
    prefabs Prefabs;
    spawnpoints Spawnpoints;
    bool enableMuzzleflash = true;
    engine::Ref<engine::ParticleSystem> muzzleParticles;
    bool enableSparks = true;  // random-flash mode only
    engine::Ref<engine::ParticleSystem> sparkParticles;
    int minSparkEmission = 1;
    int maxSparkEmission = 7;                      // exclusive
    engine::Ref<engine::Light> muzzleflashLight;   // off at rest, on for each flash
    float lightDuration = 0.02f;                   // seconds
    engine::Ref<engine::AudioSource> audioSource;  // the first on the gun's object, found at start
    int randomMuzzleflashValue = 0;                // this frame's draw
    bool randomMuzzleflash = false;
    int maxRandomValue = 5;      // exclusive
    float bulletForce = 400.0f;  // metres per second, the bullet's starting speed

    // The draw's lower bound is always 1: data may name it, but what it holds is ignored.
    int MinRandomValue() const { return minRandomValue; }
    void SetMinRandomValue(int) {}

protected:
    virtual const std::string& TargetTag() const = 0;
    virtual const std::shared_ptr<const engine::AudioClip>& ShotClip() const = 0;
    // The helicopter's gun turns its part's forward axis away from the target.
    virtual bool AimsAway() const = 0;

    // Timer and audio source; each gun's Start runs this after its own first steps.
    void StartGun();
    void Update() override;

    void UpdateTarget();
    void Shoot();
    engine::Routine MuzzleFlashLight();

    // The runs of fields both lists name alike: before the target tag, and from
    // `partToRotate` to `lightDuration`; the rest each gun lists in its own order.
    static engine::TypeInfo& SharedHead(engine::TypeInfo& info);
    static engine::TypeInfo& SharedMiddle(engine::TypeInfo& info);

private:
    int minRandomValue = 1;
};

// The turret the wave director places at level 9; it registers with the game manager.
class Turret2 final : public AutoAimGun {
    ENGINE_REFLECT()
public:
    std::string enemyTag = "Wolf";
    std::shared_ptr<const engine::AudioClip> shootSound;

protected:
    void Start() override;
    const std::string& TargetTag() const override { return enemyTag; }
    const std::shared_ptr<const engine::AudioClip>& ShotClip() const override { return shootSound; }
    bool AimsAway() const override { return false; }
};

// The helicopter's mounted gun; the helicopter switches it off when it dies.
class HeavyMachingun final : public AutoAimGun {
    ENGINE_REFLECT()
public:
    std::string playersTag = "boss";
    std::shared_ptr<const engine::AudioClip> ShootSound;

protected:
    void Start() override;
    const std::string& TargetTag() const override { return playersTag; }
    const std::shared_ptr<const engine::AudioClip>& ShotClip() const override { return ShootSound; }
    bool AimsAway() const override { return true; }
};

}  // namespace game

namespace engine {

// The records are written as JSON objects of their fields; every key is checked.
template <>
struct FieldCodec<game::prefabs> {
    static constexpr const char* kName = "object with casingPrefab and bulletPrefab";
    static void Load(game::prefabs& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const game::prefabs& p);
};

template <>
struct FieldCodec<game::spawnpoints> {
    static constexpr const char* kName = "object with casingSpawnPoint and bulletSpawnPoint";
    static void Load(game::spawnpoints& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const game::spawnpoints& s);
    static void Clear(game::spawnpoints& s) {
        s.casingSpawnPoint.Reset();
        s.bulletSpawnPoint.Reset();
    }
    static bool Unset(const game::spawnpoints& s) {
        return s.casingSpawnPoint.IsEmpty() && s.bulletSpawnPoint.IsEmpty();
    }
};

}  // namespace engine
