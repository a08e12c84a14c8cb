#pragma once
// The base of the player's seven held weapons: the steps they share (aim, fire, ammunition,
// reload, grenade, texts, sway), told what each weapon does differently by a row of traits.
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphics.h"
#include "game/weapons/WeaponRecords.h"

namespace game {

// What sets one weapon apart from the automatic rifle (the defaults are the rifle's).
struct FirearmTraits {
    enum class Trigger {
        Rifle,    // "Fire" held alone, or "Fire4" held when ready; at the rate of fire
        Press,    // "Fire" went down when ready; no rate of fire
        Pointer,  // the primary pointer button held when ready; at the rate of fire
    };
    Trigger trigger = Trigger::Rifle;
    bool platformControls = false;  // "Fire2" aims, G throws, R reloads (instead of on-screen buttons)
    bool reloadControl = true;      // false: the weapon only reloads by itself
    bool hasCasing = true;          // a shot drops a casing
    bool delayedCasing = false;     // ... `CasingDelaySeconds()` after the shot
    int scopes = 0b1111;            // bit n-1: scope n can be fitted
    bool ironSights = true;
    bool singleAim = false;  // one aim field of view with the bool "Aim", no attachments
    bool silencer = true;
    bool reloadClips = true;        // reload sounds play
    bool singleReloadClip = false;  // `reloadSound` for either reload
    float viewKick = 0.8f;          // degrees a shot kicks the drawn view up (look only; aiming steadies it)

    bool CanCarryScope(int index) const { return (scopes >> index & 1) != 0; }  // index 0 is scope 1
};

class Firearm : public engine::Behaviour {
public:
    // Scene references and tuning, in the rifle's declared order.
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::GameObject> Aiming;
    engine::Ref<engine::GameObject> notAiming;
    engine::Ref<engine::Camera> gunCamera;
    float fovSpeed = 15.0f;    // share of the way per second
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
    float ironSightsAimFOV = 16.0f;  // degrees
    bool silencer = false;
    firearm::weaponAttachmentRenderers WeaponAttachmentRenderers;
    bool weaponSway = false;
    float swayAmount = 0.02f;
    float maxSwayAmount = 0.06f;
    float swaySmoothValue = 4.0f;  // per second
    engine::Vec3 initialSwayPosition{0.0f};
    double lastFired = 0.0;  // seconds of game time: when the last shot left
    float fireRate = 10.0f;  // shots per second
    bool autoReload = false;
    float autoReloadDelay = 1.5f;  // seconds from an empty magazine to the automatic reload
    bool isReloading = false;
    bool hasBeenHolstered = false;
    bool holstered = false;
    bool isRunning = false;
    bool isAiming = false;
    bool isInspecting = false;
    int currentAmmo = 0;
    int ammo = 30;
    bool outOfAmmo = false;
    float bulletForce = 400.0f;         // metres per second
    float showBulletInMagDelay = 0.6f;  // seconds after an empty reload until the bullet shows
    engine::Ref<engine::MeshRenderer> bulletInMagRenderer;
    float grenadeSpawnDelay = 0.35f;  // seconds from the throw to the grenade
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
    float lightDuration = 0.02f;  // seconds the muzzle light stays on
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
    // A weapon's reflection list: the behaviour's fields, then the ones every weapon shares
    // (the shotgun lists its own "Spawnpoints" record).
    static engine::TypeInfo Reflected(engine::TypeInfo kind, bool withSpawnpoints = true);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The weapon's own parts of a shot, of the empty magazine and of reloading.
    virtual void SendShot();  // what leaves the muzzle; a bullet unless the weapon sends otherwise
    virtual const float& SingleAimFov() const { return ironSightsAimFOV; }  // degrees
    virtual float CasingDelaySeconds() const { return 0.0f; }
    virtual void WhileEmpty() {}
    virtual void OnReloadPressed() {}
    virtual void OnAutoReloadStarted() {}
    virtual void OnAim(bool in) { (void)in; }

    // A bullet or projectile from `at`, sent along its own forward axis at `speed`.
    void SendBody(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at, float speed, const char* what);

private:
    // A sight the weapon aims through, listed at wake for each fitted one. It points at this
    // weapon's own fields, so a field of view tuned later still counts.
    struct Sight {
        const float* aimFov;                                 // degrees
        const char* aimBool;                                 // "Aim", "Aim Scope 1" ...
        const char* aimFireState;                            // "Aim Fire", "Aim Fire Scope 1" ...
        const engine::Ref<engine::SpriteRenderer>* reticle;  // scopes only
        engine::SpriteRenderer* Reticle() const { return reticle ? reticle->Get() : nullptr; }
    };

    void FitSights();
    void ApplyAttachments();
    void StepAiming();
    void AimIn();
    void AimOut();
    void TimeScaleKeys();
    void StepAmmunition();
    bool WantsToFire() const;
    void FireOneShot();
    engine::Ref<engine::GameObject> SpawnAt(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at,
                                            const char* what);
    void DropCasing();
    void Reload();
    void ReloadOutOfAmmoStep();
    void PlayMain(const ClipAsset& clip);
    bool Ready() const { return !outOfAmmo && !isReloading && !isInspecting && !isRunning; }
    bool Silenced() const { return Traits().silencer && silencer; }

    engine::Routine CasingDelay(float seconds);
    engine::Routine GrenadeSpawnDelay();
    engine::Routine AutoReload();
    engine::Routine ShowBulletInMag();
    engine::Routine MuzzleFlashLight();

    std::vector<Sight> sights;       // iron sights (or the single aim) first, then scopes 1 to 4
    bool autoReloadPending = false;  // one automatic reload at a time
};

}  // namespace game
