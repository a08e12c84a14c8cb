#include "game/weapons/Firearms.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Rigidbody.h"

namespace game {

namespace {

float Approach(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

const char* const kAimScope[] = {"Aim Scope 1", "Aim Scope 2", "Aim Scope 3", "Aim Scope 4"};
const char* const kAimFireScope[] = {"Aim Fire Scope 1", "Aim Fire Scope 2", "Aim Fire Scope 3", "Aim Fire Scope 4"};

}  // namespace

// --- Reflection -------------------------------------------------------------------------------

template <class T>
engine::TypeInfo Firearm::Reflected(const char* name, bool withSpawnpoints) {
    auto info = engine::TypeInfo::For<T>(name).Inherit(engine::Behaviour::Reflect());
    info.Field("anim", &Firearm::anim)
        .Field("Aiming", &Firearm::Aiming)
        .Field("notAiming", &Firearm::notAiming)
        .Field("gunCamera", &Firearm::gunCamera)
        .Field("fovSpeed", &Firearm::fovSpeed)
        .Field("defaultFov", &Firearm::defaultFov)
        .Field("weaponName", &Firearm::weaponName)
        .Field("storedWeaponName", &Firearm::storedWeaponName)
        .Field("scope1", &Firearm::scope1)
        .Field("scope2", &Firearm::scope2)
        .Field("scope3", &Firearm::scope3)
        .Field("scope4", &Firearm::scope4)
        .Field("scope1Texture", &Firearm::scope1Texture)
        .Field("scope2Texture", &Firearm::scope2Texture)
        .Field("scope3Texture", &Firearm::scope3Texture)
        .Field("scope4Texture", &Firearm::scope4Texture)
        .Field("scope1TextureSize", &Firearm::scope1TextureSize)
        .Field("scope2TextureSize", &Firearm::scope2TextureSize)
        .Field("scope3TextureSize", &Firearm::scope3TextureSize)
        .Field("scope4TextureSize", &Firearm::scope4TextureSize)
        .Field("scope1AimFOV", &Firearm::scope1AimFOV)
        .Field("scope2AimFOV", &Firearm::scope2AimFOV)
        .Field("scope3AimFOV", &Firearm::scope3AimFOV)
        .Field("scope4AimFOV", &Firearm::scope4AimFOV)
        .Field("ironSights", &Firearm::ironSights)
        .Field("alwaysShowIronSights", &Firearm::alwaysShowIronSights)
        .Field("ironSightsAimFOV", &Firearm::ironSightsAimFOV)
        .Field("silencer", &Firearm::silencer)
        .Field("WeaponAttachmentRenderers", &Firearm::WeaponAttachmentRenderers)
        .Field("weaponSway", &Firearm::weaponSway)
        .Field("swayAmount", &Firearm::swayAmount)
        .Field("maxSwayAmount", &Firearm::maxSwayAmount)
        .Field("swaySmoothValue", &Firearm::swaySmoothValue)
        .Field("initialSwayPosition", &Firearm::initialSwayPosition)
        .Field("lastFired", &Firearm::lastFired)
        .Field("fireRate", &Firearm::fireRate)
        .Field("autoReload", &Firearm::autoReload)
        .Field("autoReloadDelay", &Firearm::autoReloadDelay)
        .Field("isReloading", &Firearm::isReloading)
        .Field("hasBeenHolstered", &Firearm::hasBeenHolstered)
        .Field("holstered", &Firearm::holstered)
        .Field("isRunning", &Firearm::isRunning)
        .Field("isAiming", &Firearm::isAiming)
        .Field("isInspecting", &Firearm::isInspecting)
        .Field("currentAmmo", &Firearm::currentAmmo)
        .Field("ammo", &Firearm::ammo)
        .Field("outOfAmmo", &Firearm::outOfAmmo)
        .Field("bulletForce", &Firearm::bulletForce)
        .Field("showBulletInMagDelay", &Firearm::showBulletInMagDelay)
        .Field("bulletInMagRenderer", &Firearm::bulletInMagRenderer)
        .Field("grenadeSpawnDelay", &Firearm::grenadeSpawnDelay)
        .Field("randomMuzzleflash", &Firearm::randomMuzzleflash)
        .Field("minRandomValue", &Firearm::minRandomValue)
        .Field("maxRandomValue", &Firearm::maxRandomValue)
        .Field("randomMuzzleflashValue", &Firearm::randomMuzzleflashValue)
        .Field("enableMuzzleflash", &Firearm::enableMuzzleflash)
        .Field("muzzleParticles", &Firearm::muzzleParticles)
        .Field("enableSparks", &Firearm::enableSparks)
        .Field("sparkParticles", &Firearm::sparkParticles)
        .Field("minSparkEmission", &Firearm::minSparkEmission)
        .Field("maxSparkEmission", &Firearm::maxSparkEmission)
        .Field("muzzleflashLight", &Firearm::muzzleflashLight)
        .Field("lightDuration", &Firearm::lightDuration)
        .Field("mainAudioSource", &Firearm::mainAudioSource)
        .Field("shootAudioSource", &Firearm::shootAudioSource)
        .Field("timescaleText", &Firearm::timescaleText)
        .Field("currentWeaponText", &Firearm::currentWeaponText)
        .Field("currentAmmoText", &Firearm::currentAmmoText)
        .Field("totalAmmoText", &Firearm::totalAmmoText)
        .Field("Prefabs", &Firearm::Prefabs);
    if (withSpawnpoints) info.Field("Spawnpoints", &Firearm::Spawnpoints);
    info.Field("SoundClips", &Firearm::SoundClips).Field("soundHasPlayed", &Firearm::soundHasPlayed);
    return info;
}

const engine::TypeInfo& AutomaticGunScriptVorn::Reflect() {
    static const auto info = Reflected<AutomaticGunScriptVorn>("AutomaticGunScriptVorn");
    return info;
}

const engine::TypeInfo& HandgunScriptVorn::Reflect() {
    static const auto info = Reflected<HandgunScriptVorn>("HandgunScriptVorn")
                                 .Field("sliderBackTimer", &HandgunScriptVorn::sliderBackTimer)
                                 .Field("hasStartedSliderBack", &HandgunScriptVorn::hasStartedSliderBack);
    return info;
}

const engine::TypeInfo& GrenadeLauncherScriptVorn::Reflect() {
    static const auto info = Reflected<GrenadeLauncherScriptVorn>("GrenadeLauncherScriptVorn")
                                 .Field("projectilePrefab", &GrenadeLauncherScriptVorn::projectilePrefab);
    return info;
}

const engine::TypeInfo& RocketLauncherScriptVorn::Reflect() {
    static const auto info = Reflected<RocketLauncherScriptVorn>("RocketLauncherScriptVorn")
                                 .Field("projectilePrefab", &RocketLauncherScriptVorn::projectilePrefab)
                                 .Field("aimFov", &RocketLauncherScriptVorn::aimFov)
                                 .Field("projectileRenderer", &RocketLauncherScriptVorn::projectileRenderer)
                                 .Field("showProjectileDelay", &RocketLauncherScriptVorn::showProjectileDelay);
    return info;
}

const engine::TypeInfo& PumpShotgunScriptVorn::Reflect() {
    static const auto info =
        Reflected<PumpShotgunScriptVorn>("PumpShotgunScriptVorn", false)
            .Field("Spawnpoints", &PumpShotgunScriptVorn::ShotgunSpawnpoints)
            .Field("useRandomBulletSpawnRotation", &PumpShotgunScriptVorn::useRandomBulletSpawnRotation)
            .Field("bulletSpawnPointMinRotation", &PumpShotgunScriptVorn::bulletSpawnPointMinRotation)
            .Field("bulletSpawnPointMaxRotation", &PumpShotgunScriptVorn::bulletSpawnPointMaxRotation)
            .Field("casingDelayTimer", &PumpShotgunScriptVorn::casingDelayTimer);
    return info;
}

const engine::TypeInfo& SniperScriptVorn::Reflect() {
    static const auto info =
        Reflected<SniperScriptVorn>("SniperScriptVorn").Field("aimFOV", &SniperScriptVorn::aimFOV);
    return info;
}

const engine::TypeInfo& BoltActionSniperScriptVorn::Reflect() {
    static const auto info = Reflected<BoltActionSniperScriptVorn>("BoltActionSniperScriptVorn")
                                 .Field("aimFOV", &BoltActionSniperScriptVorn::aimFOV)
                                 .Field("casingDelayTimer", &BoltActionSniperScriptVorn::casingDelayTimer)
                                 .Field("scopeRenderer", &BoltActionSniperScriptVorn::scopeRenderer)
                                 .Field("defaultColor", &BoltActionSniperScriptVorn::defaultColor)
                                 .Field("fadeColor", &BoltActionSniperScriptVorn::fadeColor);
    return info;
}

// --- Traits -------------------------------------------------------------------------------------

const FirearmTraits& AutomaticGunScriptVorn::Traits() const {
    static const FirearmTraits traits{};
    return traits;
}

const FirearmTraits& HandgunScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Press;
        t.scopes = 0b0110;
        return t;
    }();
    return traits;
}

const FirearmTraits& GrenadeLauncherScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Press;
        t.reloadControl = false;
        t.projectile = true;
        t.hasCasing = false;
        t.silencer = false;
        t.singleReloadClip = true;
        return t;
    }();
    return traits;
}

const FirearmTraits& RocketLauncherScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Press;
        t.reloadControl = false;
        t.projectile = true;
        t.hasCasing = false;
        t.scopes = 0;
        t.ironSights = false;
        t.singleAim = true;
        t.silencer = false;
        t.singleReloadClip = true;
        return t;
    }();
    return traits;
}

const FirearmTraits& PumpShotgunScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Pointer;
        t.platformControls = true;
        t.delayedCasing = true;
        t.silencer = false;
        t.reloadClips = false;
        return t;
    }();
    return traits;
}

const FirearmTraits& SniperScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Pointer;
        t.platformControls = true;
        t.scopes = 0;
        t.ironSights = false;
        t.singleAim = true;
        return t;
    }();
    return traits;
}

const FirearmTraits& BoltActionSniperScriptVorn::Traits() const {
    static const FirearmTraits traits = [] {
        FirearmTraits t;
        t.trigger = FirearmTraits::Trigger::Pointer;
        t.platformControls = true;
        t.delayedCasing = true;
        t.scopes = 0;
        t.ironSights = false;
        t.singleAim = true;
        t.reloadClips = false;
        return t;
    }();
    return traits;
}

// --- Shared steps -------------------------------------------------------------------------------

// Calls f(aimFov, aimBool, reticle, aimFireState) for each fitted sight the weapon can carry.
template <class F>
void Firearm::ForEachSight(F f) {
    const FirearmTraits& traits = Traits();
    if (traits.singleAim) {
        f(SingleAimFov(), "Aim", static_cast<engine::SpriteRenderer*>(nullptr), "Aim Fire");
        return;
    }
    if (traits.ironSights && ironSights) f(ironSightsAimFOV, "Aim", static_cast<engine::SpriteRenderer*>(nullptr), "Aim Fire");
    const bool fitted[] = {scope1, scope2, scope3, scope4};
    const float fov[] = {scope1AimFOV, scope2AimFOV, scope3AimFOV, scope4AimFOV};
    auto& r = WeaponAttachmentRenderers;
    engine::SpriteRenderer* reticle[] = {r.scope1SpriteRenderer.Get(), r.scope2SpriteRenderer.Get(),
                                         r.scope3SpriteRenderer.Get(), r.scope4SpriteRenderer.Get()};
    for (int n = 0; n < 4; ++n)
        if ((traits.scopes >> n & 1) && fitted[n]) f(fov[n], kAimScope[n], reticle[n], kAimFireScope[n]);
}

void Firearm::Awake() {
    anim = engine::Ref<engine::Animator>(GetGameObject().GetComponent<engine::Animator>());
    currentAmmo = ammo;
    if (muzzleflashLight) muzzleflashLight->SetEnabled(false);
    const FirearmTraits& traits = Traits();
    if (traits.ironSights && ironSights && (scope1 || scope2 || scope3 || scope4))
        World().Log().Warning(
            "Only use one scope attachment, animations won't work properly if several scope attachments are being used");
    ApplyAttachments();
}

void Firearm::ApplyAttachments() {
    const FirearmTraits& traits = Traits();
    auto& r = WeaponAttachmentRenderers;
    const bool fitted[] = {scope1, scope2, scope3, scope4};
    const std::string* texture[] = {&scope1Texture, &scope2Texture, &scope3Texture, &scope4Texture};
    const float size[] = {scope1TextureSize, scope2TextureSize, scope3TextureSize, scope4TextureSize};
    engine::Ref<engine::MeshRenderer>* renderer[] = {&r.scope1Renderer, &r.scope2Renderer, &r.scope3Renderer,
                                                     &r.scope4Renderer};
    engine::Ref<engine::GameObject>* mesh[] = {&r.scope1RenderMesh, &r.scope2RenderMesh, &r.scope3RenderMesh,
                                               &r.scope4RenderMesh};
    engine::Ref<engine::SpriteRenderer>* sprite[] = {&r.scope1SpriteRenderer, &r.scope2SpriteRenderer,
                                                     &r.scope3SpriteRenderer, &r.scope4SpriteRenderer};
    for (int n = 0; n < 4; ++n) {
        if (!(traits.scopes >> n & 1) || !*renderer[n]) continue;
        const bool on = fitted[n];
        (*renderer[n])->SetEnabled(on);
        if (*mesh[n]) (*mesh[n])->SetActive(on);
        if (on && *sprite[n]) {
            (*sprite[n])->sprite = *texture[n];
            (*sprite[n])->GetTransform().SetLocalScale(engine::Vec3(size[n]));
        }
    }
    if (traits.ironSights && r.ironSightsRenderer) r.ironSightsRenderer->SetEnabled(alwaysShowIronSights || ironSights);
    if (traits.silencer && r.silencerRenderer) r.silencerRenderer->SetEnabled(silencer);
}

void Firearm::Start() {
    storedWeaponName = weaponName;
    currentWeaponText->SetText(weaponName);
    totalAmmoText->SetText(fmt::format("{}", ammo));
    initialSwayPosition = GetTransform().LocalPosition();
    shootAudioSource->clip = SoundClips.shootSound;
}

void Firearm::LateUpdate() {
    if (!weaponSway) return;
    const engine::Input& input = World().Input();
    const float x = std::clamp(-(input.GetAxis("Mouse X") * swayAmount), -maxSwayAmount, maxSwayAmount);
    const float y = std::clamp(-(input.GetAxis("Mouse Y") * swayAmount), -maxSwayAmount, maxSwayAmount);
    const engine::Vec3 target = engine::Vec3(x, y, 0.0f) + initialSwayPosition;
    const float t = std::clamp(World().Time().deltaTime * swaySmoothValue, 0.0f, 1.0f);
    engine::Transform& transform = GetTransform();
    transform.SetLocalPosition(transform.LocalPosition() + (target - transform.LocalPosition()) * t);
}

void Firearm::Update() {
    const FirearmTraits& traits = Traits();
    engine::VirtualInput& buttons = World().VirtualInput();
    const engine::Input& input = World().Input();
    using engine::Key;

    StepAiming();
    if (randomMuzzleflash) randomMuzzleflashValue = World().Random().Range(minRandomValue, maxRandomValue);
    TimeScaleKeys();
    currentAmmoText->SetText(fmt::format("{}", currentAmmo));

    const std::string& state = anim->GetCurrentStateName(0);
    isReloading = state == "Reload Out Of Ammo" || state == "Reload Ammo Left";
    isInspecting = state == "Inspect";

    if (input.GetKeyDown(Key::Q) && !isInspecting) anim->Play("Knife Attack 1", 0, 0.0f);
    if (input.GetKeyDown(Key::F) && !isInspecting) anim->Play("Knife Attack 2", 0, 0.0f);

    const bool throwPressed = traits.platformControls ? input.GetKeyDown(Key::G) : buttons.GetButtonDown("Grenade");
    if (throwPressed && !isInspecting) {
        StartRoutine(GrenadeSpawnDelay());
        anim->Play("GrenadeThrow", 0, 0.0f);
    }

    StepAmmunition();
    const bool rateAllows = traits.trigger == FirearmTraits::Trigger::Press ||
                            engine::TimeExceeds(World().Time().time - lastFired, 1.0 / static_cast<double>(fireRate));
    if (rateAllows && WantsToFire()) FireOneShot();

    if (input.GetKeyDown(Key::T)) anim->SetTrigger("Inspect");

    if (input.GetKeyDown(Key::E) && !hasBeenHolstered) {
        holstered = true;
        PlayMain(SoundClips.holsterSound);
        hasBeenHolstered = true;
    } else if (input.GetKeyDown(Key::E) && hasBeenHolstered) {
        holstered = false;
        PlayMain(SoundClips.takeOutSound);
        hasBeenHolstered = false;
    }
    anim->SetBool("Holster", holstered);

    const bool reloadPressed = traits.platformControls ? input.GetKeyDown(Key::R) : buttons.GetButtonDown("Reload");
    if (traits.reloadControl && reloadPressed && !isReloading && !isInspecting) {
        Reload();
        OnReloadPressed();
    }

    const bool walking = input.GetKey(Key::W) || input.GetKey(Key::A) || input.GetKey(Key::S) || input.GetKey(Key::D);
    anim->SetBool("Walk", walking && !isRunning);
    isRunning = input.GetKey(Key::W) && input.GetKey(Key::LeftShift);
    anim->SetBool("Run", isRunning);
}

void Firearm::StepAiming() {
    const bool blocked = isReloading || isRunning || isInspecting;
    if (Traits().platformControls) {
        // Held, not toggled: every frame "Fire2" is held steps further in.
        if (World().Input().GetButton("Fire2") && !blocked) AimIn();
        else AimOut();
        return;
    }
    engine::VirtualInput& buttons = World().VirtualInput();
    if (buttons.GetButtonDown("Aiming") && !blocked) AimIn();
    else if (buttons.GetButtonDown("NotAiming") || blocked) AimOut();
}

void Firearm::AimIn() {
    const float t = fovSpeed * World().Time().deltaTime;
    ForEachSight([&](float fov, const char*, engine::SpriteRenderer*, const char*) {
        gunCamera->fieldOfView = Approach(gunCamera->fieldOfView, fov, t);
    });
    if (Aiming) Aiming->SetActive(false);
    if (notAiming) notAiming->SetActive(true);
    isAiming = true;
    ForEachSight([&](float, const char* aimBool, engine::SpriteRenderer*, const char*) { anim->SetBool(aimBool, true); });
    if (!soundHasPlayed) {
        PlayMain(SoundClips.aimSound);
        soundHasPlayed = true;
    }
    ForEachSight([](float, const char*, engine::SpriteRenderer* reticle, const char*) {
        if (reticle) reticle->SetEnabled(true);
    });
    OnAim(true);
}

void Firearm::AimOut() {
    gunCamera->fieldOfView = Approach(gunCamera->fieldOfView, defaultFov, fovSpeed * World().Time().deltaTime);
    if (Aiming) Aiming->SetActive(true);
    if (notAiming) notAiming->SetActive(false);
    isAiming = false;
    ForEachSight([&](float, const char* aimBool, engine::SpriteRenderer* reticle, const char*) {
        anim->SetBool(aimBool, false);
        if (reticle) reticle->SetEnabled(false);
    });
    soundHasPlayed = false;
    OnAim(false);
}

void Firearm::TimeScaleKeys() {
    struct Choice { engine::Key key; float scale; const char* text; };
    static const Choice choices[] = {{engine::Key::Alpha1, 1.0f, "1.0"}, {engine::Key::Alpha2, 0.5f, "0.5"},
                                     {engine::Key::Alpha3, 0.25f, "0.25"}, {engine::Key::Alpha4, 0.1f, "0.1"},
                                     {engine::Key::Alpha5, 0.0f, "0.0"}};
    for (const Choice& c : choices)
        if (World().Input().GetKeyDown(c.key)) {
            World().Time().timeScale = c.scale;
            timescaleText->SetText(c.text);
        }
}

void Firearm::StepAmmunition() {
    if (currentAmmo == 0) {
        currentWeaponText->SetText("OUT OF AMMO");
        outOfAmmo = true;
        WhileEmpty();
        // One automatic reload at a time: the reload state only shows once the delay is over, so
        // testing the animation alone would start a fresh routine every frame until then.
        if (autoReload && !isReloading && !autoReloadPending) {
            autoReloadPending = true;
            StartRoutine(AutoReload());
        }
    } else {
        currentWeaponText->SetText(storedWeaponName);
        outOfAmmo = false;
    }
}

bool Firearm::WantsToFire() const {
    switch (Traits().trigger) {
    case FirearmTraits::Trigger::Rifle: {
        engine::VirtualInput& buttons = World().VirtualInput();
        return buttons.GetButton("Fire") || (buttons.GetButton("Fire4") && Ready());
    }
    case FirearmTraits::Trigger::Press:
        return World().VirtualInput().GetButtonDown("Fire") && Ready();
    case FirearmTraits::Trigger::Pointer:
        return World().Input().GetMouseButton(0) && Ready();
    }
    return false;
}

void Firearm::FireOneShot() {
    lastFired = World().Time().time;
    currentAmmo -= 1;

    const bool silencedSound = Traits().silencer && silencer && WeaponAttachmentRenderers.silencerRenderer;
    shootAudioSource->clip = silencedSound ? SoundClips.silencerShootSound : SoundClips.shootSound;
    shootAudioSource->Play();

    auto flash = [&](bool withLight) {
        if (withLight ? (enableMuzzleflash && !Silenced()) : !Silenced()) {
            muzzleParticles->Emit(1);
            if (withLight) StartRoutine(MuzzleFlashLight());
        }
    };
    auto randomFlash = [&] {
        if (randomMuzzleflashValue != 1) return;
        if (enableSparks) sparkParticles->Emit(World().Random().Range(minSparkEmission, maxSparkEmission));
        flash(true);
    };
    if (!isAiming) {
        anim->Play("Fire", 0, 0.0f);
        if (randomMuzzleflash) randomFlash();
        else flash(true);
    } else {
        ForEachSight([&](float, const char*, engine::SpriteRenderer*, const char* aimFire) { anim->Play(aimFire, 0, 0.0f); });
        if (randomMuzzleflash) randomFlash();
        else flash(false);
    }
    SendShot();
}

void Firearm::SendShot() {
    SendBody(Prefabs.bulletPrefab, Spawnpoints.bulletSpawnPoint, bulletForce, "bulletPrefab");
    if (!Traits().hasCasing) return;
    if (Traits().delayedCasing) StartRoutine(CasingDelay(CasingDelaySeconds()));
    else DropCasing();
}

engine::Ref<engine::GameObject> Firearm::SpawnAt(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at,
                                                 const char* what) {
    if (!templ) throw engine::MissingReference(fmt::format("{} has no {}", Type().Name(), what));
    return World().Instantiate(*templ, at->Position(), at->Rotation());
}

void Firearm::SendBody(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at, float speed,
                       const char* what) {
    engine::Ref<engine::GameObject> copy = SpawnAt(templ, at, what);
    if (!copy) return;  // the template failed to build; Instantiate has logged why
    if (auto* body = copy->GetComponent<engine::Rigidbody>())
        body->SetVelocity(copy->GetTransform().Forward() * speed);
    else
        World().Log().WarningOnce(templ->Name() + "#norigidbody",
                                  fmt::format("template '{}' has no Rigidbody to carry its velocity", templ->Name()));
}

void Firearm::DropCasing() { SpawnAt(Prefabs.casingPrefab, Spawnpoints.casingSpawnPoint, "casingPrefab"); }

engine::Routine Firearm::CasingDelay(float seconds) {
    co_await engine::Wait(seconds);
    DropCasing();
}

void Firearm::PlayMain(const ClipAsset& clip) {
    if (!clip) return;  // a weapon without this clip stays silent rather than warn each time
    mainAudioSource->clip = clip;
    mainAudioSource->Play();
}

void Firearm::Reload() {
    const FirearmTraits& traits = Traits();
    auto clip = [&](const ClipAsset& own) { return !traits.reloadClips ? ClipAsset{} : traits.singleReloadClip ? SoundClips.reloadSound : own; };
    if (!outOfAmmo) {
        anim->Play("Reload Ammo Left", 0, 0.0f);
        PlayMain(clip(SoundClips.reloadSoundAmmoLeft));
        if (bulletInMagRenderer) bulletInMagRenderer->SetEnabled(true);
    } else {
        ReloadOutOfAmmoStep();
    }
    outOfAmmo = false;
    currentAmmo = ammo;
}

void Firearm::ReloadOutOfAmmoStep() {
    const FirearmTraits& traits = Traits();
    anim->Play("Reload Out Of Ammo", 0, 0.0f);
    if (traits.reloadClips) PlayMain(traits.singleReloadClip ? SoundClips.reloadSound : SoundClips.reloadSoundOutOfAmmo);
    if (bulletInMagRenderer) {
        bulletInMagRenderer->SetEnabled(false);
        StartRoutine(ShowBulletInMag());
    }
}

engine::Routine Firearm::GrenadeSpawnDelay() {
    co_await engine::Wait(grenadeSpawnDelay);
    SpawnAt(Prefabs.grenadePrefab, Spawnpoints.grenadeSpawnPoint, "grenadePrefab");
}

engine::Routine Firearm::AutoReload() {
    OnAutoReloadStarted();
    co_await engine::Wait(autoReloadDelay);
    autoReloadPending = false;
    if (outOfAmmo) ReloadOutOfAmmoStep();
    outOfAmmo = false;
    currentAmmo = ammo;
}

engine::Routine Firearm::ShowBulletInMag() {
    co_await engine::Wait(showBulletInMagDelay);
    bulletInMagRenderer->SetEnabled(true);
}

engine::Routine Firearm::MuzzleFlashLight() {
    muzzleflashLight->SetEnabled(true);
    co_await engine::Wait(lightDuration);
    muzzleflashLight->SetEnabled(false);
}

// --- The six other weapons' own steps -----------------------------------------------------------

void HandgunScriptVorn::WhileEmpty() {
    anim->SetBool("Out Of Ammo Slider", true);
    anim->SetLayerWeight(1, 1.0f);
}

void HandgunScriptVorn::OnReloadPressed() {
    if (hasStartedSliderBack) return;
    hasStartedSliderBack = true;
    StartRoutine(HandgunSliderBackDelay());
}

engine::Routine HandgunScriptVorn::HandgunSliderBackDelay() {
    co_await engine::Wait(sliderBackTimer);
    anim->SetBool("Out Of Ammo Slider", false);
    anim->SetLayerWeight(1, 0.0f);
    hasStartedSliderBack = false;
}

void GrenadeLauncherScriptVorn::SendShot() {
    SendBody(projectilePrefab, Spawnpoints.bulletSpawnPoint, 0.0f, "projectilePrefab");
}

void RocketLauncherScriptVorn::SendShot() {
    SendBody(projectilePrefab, Spawnpoints.bulletSpawnPoint, 0.0f, "projectilePrefab");
}

void RocketLauncherScriptVorn::OnAutoReloadStarted() { StartRoutine(ShowProjectileDelay()); }

engine::Routine RocketLauncherScriptVorn::ShowProjectileDelay() {
    projectileRenderer->SetEnabled(false);
    co_await engine::Wait(showProjectileDelay);
    projectileRenderer->SetEnabled(true);
}

void PumpShotgunScriptVorn::SendShot() {
    for (const engine::Ref<engine::Transform>& point : ShotgunSpawnpoints.bulletSpawnPoint) {
        if (useRandomBulletSpawnRotation) {
            // Each pellet leaves along its own spread, drawn afresh for every shot.
            const float pitch = World().Random().Range(bulletSpawnPointMinRotation, bulletSpawnPointMaxRotation);
            const float yaw = World().Random().Range(bulletSpawnPointMinRotation, bulletSpawnPointMaxRotation);
            point->SetLocalEulerAngles(engine::Vec3(pitch, yaw, 0.0f));
        }
        SendBody(Prefabs.bulletPrefab, point, bulletForce, "bulletPrefab");
    }
    StartRoutine(CasingDelay(casingDelayTimer));
}

void PumpShotgunScriptVorn::Awake() {
    // The shared steps drop casings and throw grenades from the single-point record.
    Spawnpoints.casingSpawnPoint = ShotgunSpawnpoints.casingSpawnPoint;
    Spawnpoints.grenadeSpawnPoint = ShotgunSpawnpoints.grenadeSpawnPoint;
    Firearm::Awake();
}

void BoltActionSniperScriptVorn::OnAim(bool in) {
    if (scopeRenderer) scopeRenderer->color = in ? fadeColor : defaultColor;
}

}  // namespace game
