#pragma once
// The player's seven held weapons: one shared set of steps (aim, fire, ammunition, reload,
// grenade, texts, sway) parameterised by what each weapon does differently.
#include <string>

#include "engine/animation/Animator.h"
#include "engine/assets/TypeInfo.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphics.h"
#include "game/weapons/WeaponRecords.h"

namespace game {

// What sets one weapon apart from the automatic rifle.
struct FirearmTraits {
    enum class Trigger {
        Rifle,    // "Fire" held alone, or "Fire4" held when ready; at the rate of fire
        Press,    // "Fire" went down when ready; no rate of fire
        Pointer,  // the primary pointer button held when ready; at the rate of fire
    };
    Trigger trigger = Trigger::Rifle;
    bool platformControls = false;  // "Fire2" aims, G throws, R reloads (instead of on-screen buttons)
    bool reloadControl = true;      // false: the weapon only reloads by itself
    bool projectile = false;        // sends `projectilePrefab` and drops no casing
    bool delayedCasing = false;     // the casing follows after `casingDelayTimer`
    bool hasCasing = true;
    int scopes = 0b1111;            // bit n-1: scope n can be fitted
    bool ironSights = true;
    bool singleAim = false;         // one aim field of view with the bool "Aim", no attachments
    bool silencer = true;
    bool reloadClips = true;        // reload sounds play
    bool singleReloadClip = false;  // `reloadSound` for either reload
};

class Firearm : public engine::Behaviour {
public:
    // Scene references and tuning, in the rifle's declared order.
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::GameObject> Aiming;
    engine::Ref<engine::GameObject> notAiming;
    engine::Ref<engine::Camera> gunCamera;
    float fovSpeed = 15.0f;    // per second
    float defaultFov = 40.0f;  // degrees
    std::string weaponName;
    std::string storedWeaponName;
    bool scope1 = false, scope2 = false, scope3 = false, scope4 = false;
    std::string scope1Texture, scope2Texture, scope3Texture, scope4Texture;  // sprite names
    float scope1TextureSize = 0.0045f, scope2TextureSize = 0.01f, scope3TextureSize = 0.006f,
          scope4TextureSize = 0.0025f;
    float scope1AimFOV = 10.0f, scope2AimFOV = 25.0f, scope3AimFOV = 20.0f, scope4AimFOV = 12.0f;  // degrees
    bool ironSights = false;
    bool alwaysShowIronSights = false;
    float ironSightsAimFOV = 16.0f;
    bool silencer = false;
    firearm::weaponAttachmentRenderers WeaponAttachmentRenderers;
    bool weaponSway = false;
    float swayAmount = 0.02f;
    float maxSwayAmount = 0.06f;
    float swaySmoothValue = 4.0f;  // per second
    engine::Vec3 initialSwayPosition{0.0f};
    double lastFired = 0.0;  // game time of the last shot
    float fireRate = 10.0f;  // shots per second
    bool autoReload = false;
    float autoReloadDelay = 1.5f;  // seconds
    bool isReloading = false;
    bool hasBeenHolstered = false;
    bool holstered = false;
    bool isRunning = false;
    bool isAiming = false;
    bool isInspecting = false;
    int currentAmmo = 0;
    int ammo = 30;
    bool outOfAmmo = false;
    float bulletForce = 400.0f;  // metres per second
    float showBulletInMagDelay = 0.6f;
    engine::Ref<engine::MeshRenderer> bulletInMagRenderer;
    float grenadeSpawnDelay = 0.35f;
    bool randomMuzzleflash = false;
    int minRandomValue = 1;  // inclusive
    int maxRandomValue = 5;  // exclusive
    int randomMuzzleflashValue = 0;
    bool enableMuzzleflash = true;
    engine::Ref<engine::ParticleSystem> muzzleParticles;
    bool enableSparks = true;
    engine::Ref<engine::ParticleSystem> sparkParticles;
    int minSparkEmission = 1;  // inclusive
    int maxSparkEmission = 7;  // exclusive
    engine::Ref<engine::Light> muzzleflashLight;
    float lightDuration = 0.02f;
    engine::Ref<engine::AudioSource> mainAudioSource;
    engine::Ref<engine::AudioSource> shootAudioSource;
    engine::Ref<engine::Text> timescaleText;
    engine::Ref<engine::Text> currentWeaponText;
    engine::Ref<engine::Text> currentAmmoText;
    engine::Ref<engine::Text> totalAmmoText;
    firearm::prefabs Prefabs;
    firearm::spawnpoints Spawnpoints;
    firearm::soundClips SoundClips;
    bool soundHasPlayed = false;

    virtual const FirearmTraits& Traits() const = 0;

protected:
    // Adds the fields every weapon shares to a weapon's reflection list.
    template <class T>
    static engine::TypeInfo Reflected(const char* name, bool withSpawnpoints = true);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The weapon's own parts of a shot, of the empty magazine and of reloading.
    virtual void SendShot();
    virtual float SingleAimFov() const { return ironSightsAimFOV; }
    virtual float CasingDelaySeconds() const { return 0.0f; }
    virtual void WhileEmpty() {}
    virtual void OnReloadPressed() {}
    virtual void OnAutoReloadStarted() {}
    virtual void OnAim(bool in) { (void)in; }

    engine::Ref<engine::GameObject> SpawnAt(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at,
                                            const char* what);
    // A bullet or projectile from `at`, sent along its own forward axis at `speed`.
    void SendBody(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at, float speed, const char* what);
    void DropCasing();
    engine::Routine CasingDelay(float seconds);

private:
    template <class F>
    void ForEachSight(F f);
    void ApplyAttachments();
    void StepAiming();
    void AimIn();
    void AimOut();
    void TimeScaleKeys();
    void StepAmmunition();
    bool WantsToFire() const;
    void FireOneShot();
    void Reload();
    void ReloadOutOfAmmoStep();
    void PlayMain(const ClipAsset& clip);
    bool Ready() const { return !outOfAmmo && !isReloading && !isInspecting && !isRunning; }
    bool Silenced() const { return Traits().silencer && silencer; }

    engine::Routine GrenadeSpawnDelay();
    engine::Routine AutoReload();
    engine::Routine ShowBulletInMag();
    engine::Routine MuzzleFlashLight();

    bool autoReloadPending = false;  // one automatic reload at a time
};

class AutomaticGunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    const FirearmTraits& Traits() const override;
};

class HandgunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float sliderBackTimer = 1.58f;  // seconds
    bool hasStartedSliderBack = false;
    const FirearmTraits& Traits() const override;

protected:
    void WhileEmpty() override;
    void OnReloadPressed() override;

private:
    engine::Routine HandgunSliderBackDelay();
};

class GrenadeLauncherScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    TemplateAsset projectilePrefab;
    GrenadeLauncherScriptVorn() { autoReload = true; }
    const FirearmTraits& Traits() const override;

protected:
    void SendShot() override;
};

class RocketLauncherScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    TemplateAsset projectilePrefab;
    float aimFov = 30.0f;  // degrees
    engine::Ref<engine::MeshRenderer> projectileRenderer;  // the loaded rocket
    float showProjectileDelay = 1.0f;                      // seconds
    RocketLauncherScriptVorn() { autoReload = true; }
    const FirearmTraits& Traits() const override;

protected:
    void SendShot() override;
    float SingleAimFov() const override { return aimFov; }
    void OnAutoReloadStarted() override;

private:
    engine::Routine ShowProjectileDelay();
};

class PumpShotgunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    firearm::shotgunSpawnpoints ShotgunSpawnpoints;  // "Spawnpoints" in data
    bool useRandomBulletSpawnRotation = false;
    float bulletSpawnPointMinRotation = -5.0f;  // degrees of pitch and yaw
    float bulletSpawnPointMaxRotation = 5.0f;
    float casingDelayTimer = 0.5f;  // seconds
    const FirearmTraits& Traits() const override;

protected:
    void Awake() override;
    void SendShot() override;
};

class SniperScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float aimFOV = 15.0f;  // degrees
    const FirearmTraits& Traits() const override;

protected:
    float SingleAimFov() const override { return aimFOV; }
};

class BoltActionSniperScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float aimFOV = 15.0f;  // degrees
    float casingDelayTimer = 0.6f;
    float CasingDelaySeconds() const override { return casingDelayTimer; }
    engine::Ref<engine::MeshRenderer> scopeRenderer;  // the scope glass the fade colours
    engine::Vec4 defaultColor{1.0f};
    engine::Vec4 fadeColor{0.0f, 0.0f, 0.0f, 1.0f};
    const FirearmTraits& Traits() const override;

protected:
    float SingleAimFov() const override { return aimFOV; }
    void OnAim(bool in) override;
};

}  // namespace game
