// The steps every firearm kind shares. Sections, in order:
//   helpers and the scope fields
//   Reflection: the fields and operations each kind lists under its own names
//   Shared steps: waking, sights and attachments, Update (aim, ammunition, fire), shots, casings,
//     reloads, and the routines (casing delay, grenade spawn, auto-reload, muzzle flash)
#include "game/weapons/Firearm.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderState.h"

namespace game {

namespace {

// At the default viewKick of 0.8 degrees, an aimed shot kicks the view 0.8 * 0.6 = 0.48 degrees.
constexpr float kAimedKick = 0.6f;  // share of a shot's view kick left while aiming down the sights

// The brass a shot throws out, for the eye: it arcs out of the port to the right, lands about
// where a standing player's feet are and rests a moment. The casing's own body, which drops at
// the feet and makes the sound, is not drawn.
const engine::ParticleLayer kBrass{.count = 1,
                                   .lifetime = 2.5f,
                                   .speed = 3.0f,
                                   .size = 0.015f,
                                   .color = {0.92f, 0.72f, 0.32f, 1.0f},
                                   .angle = 12.0f,
                                   .gravity = 1.0f,
                                   .drag = 0.3f,
                                   .grow = 0.0f,
                                   .bounce = 0.3f,
                                   .floor = 1.05f,
                                   .look = engine::ParticleLook::Chunk};

// The clamp keeps a long frame from overshooting: once t reaches 1 the result is the target
// itself, however large the step.
float Approach(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

// One scope's fields, a row for each, so that the four are fitted in one loop.
using Attachments = firearm::weaponAttachmentRenderers;
// The first four members point into Firearm and the three Ref members into its attachment record,
// so the latter are applied to WeaponAttachmentRenderers, not to the weapon.
struct ScopeFields {
    bool Firearm::*fitted;
    std::string Firearm::*texture;
    float Firearm::*textureSize;
    float Firearm::*aimFov;
    engine::Ref<engine::MeshRenderer> Attachments::*renderer;
    engine::Ref<engine::GameObject> Attachments::*mesh;
    engine::Ref<engine::SpriteRenderer> Attachments::*reticle;
    const char* aimBool;
    const char* aimFireState;
};

// Row order matters: row n is checked against CanCarryScope(n), so row 0 must stay scope 1. The
// loops over this table run to a fixed 4 and need changing along with the number of rows.
const ScopeFields kScopes[] = {
    {&Firearm::scope1, &Firearm::scope1Texture, &Firearm::scope1TextureSize, &Firearm::scope1AimFOV,
     &Attachments::scope1Renderer, &Attachments::scope1RenderMesh, &Attachments::scope1SpriteRenderer, "Aim Scope 1",
     "Aim Fire Scope 1"},
    {&Firearm::scope2, &Firearm::scope2Texture, &Firearm::scope2TextureSize, &Firearm::scope2AimFOV,
     &Attachments::scope2Renderer, &Attachments::scope2RenderMesh, &Attachments::scope2SpriteRenderer, "Aim Scope 2",
     "Aim Fire Scope 2"},
    {&Firearm::scope3, &Firearm::scope3Texture, &Firearm::scope3TextureSize, &Firearm::scope3AimFOV,
     &Attachments::scope3Renderer, &Attachments::scope3RenderMesh, &Attachments::scope3SpriteRenderer, "Aim Scope 3",
     "Aim Fire Scope 3"},
    {&Firearm::scope4, &Firearm::scope4Texture, &Firearm::scope4TextureSize, &Firearm::scope4AimFOV,
     &Attachments::scope4Renderer, &Attachments::scope4RenderMesh, &Attachments::scope4SpriteRenderer, "Aim Scope 4",
     "Aim Fire Scope 4"},
};

}  // namespace

// --- Reflection -------------------------------------------------------------------------------

engine::TypeInfo Firearm::Reflected(engine::TypeInfo kind, bool withSpawnpoints) {
    // A reference, so the fields added through it end up in the kind that is returned, ready for
    // the caller to add its own.
    engine::TypeInfo& info = kind.Inherit(engine::Behaviour::Reflect());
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
    // Kept between "Prefabs" and "SoundClips" so the listed order holds. A kind that passes false
    // has to list the name itself, and it then appears once.
    if (withSpawnpoints) info.Field("Spawnpoints", &Firearm::Spawnpoints);
    info.Field("SoundClips", &Firearm::SoundClips).Field("soundHasPlayed", &Firearm::soundHasPlayed);
    return kind;
}

// --- Shared steps -------------------------------------------------------------------------------

void Firearm::Awake() {
    // Sights and attachments are worked out only here, at wake. Switching a scope or iron sights
    // flag later changes neither the sight list nor what is drawn.
    FitSights();
    anim = engine::Ref<engine::Animator>(GetGameObject().GetComponent<engine::Animator>());
    // The magazine starts full whatever value the field held before.
    currentAmmo = ammo;
    if (muzzleflashLight) muzzleflashLight->SetEnabled(false);
    const FirearmTraits& traits = Traits();
    if (traits.ironSights && ironSights && (scope1 || scope2 || scope3 || scope4))
        World().Log().Warning(
            "Only use one scope attachment, animations won't work properly if several scope attachments are being used");
    ApplyAttachments();
}

// Lists the sights that AimIn, AimOut and FireOneShot walk through. Each entry points at fields of
// this weapon, so the list must not outlive it.
void Firearm::FitSights() {
    const FirearmTraits& traits = Traits();
    sights.clear();
    // A single-aim weapon gets exactly one entry and returns early, so its iron sights and scope
    // flags add nothing to the list.
    if (traits.singleAim) {
        sights.push_back({&SingleAimFov(), "Aim", "Aim Fire", nullptr});
        return;
    }
    // With ironSights and scope2 both set, the list holds "Aim" and then "Aim Scope 2", and aiming
    // drives both.
    if (traits.ironSights && ironSights) sights.push_back({&ironSightsAimFOV, "Aim", "Aim Fire", nullptr});
    for (int n = 0; n < 4; ++n) {
        const ScopeFields& scope = kScopes[n];
        // Both the trait and the flag must agree. With scopes = 0b0011, index 2 gives 0b0011 >> 2
        // = 0, so scope 3 is left out even when its flag is set.
        if (traits.CanCarryScope(n) && this->*scope.fitted)
            sights.push_back({&(this->*scope.aimFov), scope.aimBool, scope.aimFireState,
                              &(WeaponAttachmentRenderers.*scope.reticle)});
    }
}

// Shows the fitted attachments the weapon can carry and hides the others.
void Firearm::ApplyAttachments() {
    const FirearmTraits& traits = Traits();
    auto& r = WeaponAttachmentRenderers;
    for (int n = 0; n < 4; ++n) {
        const ScopeFields& scope = kScopes[n];
        const engine::Ref<engine::MeshRenderer>& renderer = r.*scope.renderer;
        // Without a renderer the scope's mesh and reticle are left untouched too, even when the
        // scope is fitted.
        if (!traits.CanCarryScope(n) || !renderer) continue;
        const bool on = this->*scope.fitted;
        renderer->SetEnabled(on);
        const engine::Ref<engine::GameObject>& mesh = r.*scope.mesh;
        if (mesh) mesh->SetActive(on);
        const engine::Ref<engine::SpriteRenderer>& reticle = r.*scope.reticle;
        // Only the sprite and its size are set here; AimIn and AimOut switch the reticle on and
        // off.
        if (on && reticle) {
            reticle->sprite = this->*scope.texture;
            reticle->GetTransform().SetLocalScale(engine::Vec3(this->*scope.textureSize));
        }
    }
    // alwaysShowIronSights only draws them. Aiming through them still takes ironSights, which is
    // what FitSights tests.
    if (traits.ironSights && r.ironSightsRenderer) r.ironSightsRenderer->SetEnabled(alwaysShowIronSights || ironSights);
    if (traits.silencer && r.silencerRenderer) r.silencerRenderer->SetEnabled(silencer);
}

// The texts and the shot's audio source are used without a check here and later, so the scene has
// to supply them.
void Firearm::Start() {
    // StepAmmunition overwrites the name on screen with "OUT OF AMMO" and needs this copy to put
    // it back.
    storedWeaponName = weaponName;
    currentWeaponText->SetText(weaponName);
    totalAmmoText->SetText(fmt::format("{}", ammo));
    // The rest position that LateUpdate sways around, so it has to be taken before any sway has
    // moved the weapon.
    initialSwayPosition = GetTransform().LocalPosition();
    shootAudioSource->clip = SoundClips.shootSound;
}

// Pushes the weapon against the mouse movement and lets it trail behind, which reads as weight.
void Firearm::LateUpdate() {
    if (!weaponSway) return;
    const engine::Input& input = World().Input();
    // With the default swayAmount of 0.02, a mouse axis of 5 gives -0.1, which the limit cuts to
    // -0.06.
    const float x = std::clamp(-(input.GetAxis("Mouse X") * swayAmount), -maxSwayAmount, maxSwayAmount);
    const float y = std::clamp(-(input.GetAxis("Mouse Y") * swayAmount), -maxSwayAmount, maxSwayAmount);
    // With the mouse at rest the offset is zero, so the target is the rest position and the weapon
    // drifts back to it.
    const engine::Vec3 target = engine::Vec3(x, y, 0.0f) + initialSwayPosition;
    // The share of the remaining distance covered this frame: 0.02 s * 4 = 0.08 at the default
    // smoothing, and at most all of it.
    const float t = std::clamp(World().Time().deltaTime * swaySmoothValue, 0.0f, 1.0f);
    engine::Transform& transform = GetTransform();
    transform.SetLocalPosition(transform.LocalPosition() + (target - transform.LocalPosition()) * t);
}

// The order of steps matters. Aiming works from the flags the previous frame left, the animator
// state then refreshes two of them, and StepAmmunition settles outOfAmmo before the trigger is
// tested.
void Firearm::Update() {
    const FirearmTraits& traits = Traits();
    engine::VirtualInput& buttons = World().VirtualInput();
    const engine::Input& input = World().Input();
    using engine::Key;

    StepAiming();
    // Drawn anew every frame, fired or not; FireOneShot reads whatever value this frame holds.
    if (randomMuzzleflash) randomMuzzleflashValue = World().Random().Range(minRandomValue, maxRandomValue);
    TimeScaleKeys();
    // Written before this frame's shot or reload, so a change in the count shows on the next
    // frame.
    currentAmmoText->SetText(fmt::format("{}", currentAmmo));

    // The animator's state on layer 0 is the only source for these two flags. They rise once it
    // reports the state and fall when it leaves it, so renaming a state in the controller breaks
    // them.
    const std::string& state = anim->GetCurrentStateName(0);
    isReloading = state == "Reload Out Of Ammo" || state == "Reload Ammo Left";
    isInspecting = state == "Inspect";

    if (input.GetKeyDown(Key::Q) && !isInspecting) anim->Play("Knife Attack 1", 0, 0.0f);
    if (input.GetKeyDown(Key::F) && !isInspecting) anim->Play("Knife Attack 2", 0, 0.0f);

    const bool throwPressed = traits.platformControls ? input.GetKeyDown(Key::G) : buttons.GetButtonDown("Grenade");
    // Only inspecting blocks a throw; an empty magazine or a running reload does not.
    if (throwPressed && !isInspecting) {
        StartRoutine(GrenadeSpawnDelay());
        anim->Play("GrenadeThrow", 0, 0.0f);
    }

    // Must come before WantsToFire, because Ready() relies on the outOfAmmo set here.
    StepAmmunition();
    // At the default fireRate of 10 the gap to pass is 1 / 10 = 0.1 s since lastFired. Press
    // weapons skip the test and are held back only by needing a new press for each shot.
    const bool rateAllows = traits.trigger == FirearmTraits::Trigger::Press ||
                            engine::TimeExceeds(World().Time().time - lastFired, 1.0 / static_cast<double>(fireRate));
    if (rateAllows && WantsToFire()) FireOneShot();

    if (input.GetKeyDown(Key::T)) anim->SetTrigger("Inspect");

    // One key toggles the holster. The else matters: the first branch sets hasBeenHolstered, and a
    // separate second test would undo it on the same press.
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
    // The isReloading test keeps repeated presses from restarting the animation once the animator
    // shows a reload.
    if (traits.reloadControl && reloadPressed && !isReloading && !isInspecting) {
        // Reload runs first, so OnReloadPressed finds the magazine already full and outOfAmmo
        // already cleared.
        Reload();
        OnReloadPressed();
    }

    const bool walking = input.GetKey(Key::W) || input.GetKey(Key::A) || input.GetKey(Key::S) || input.GetKey(Key::D);
    // Uses the previous frame's isRunning, which is refreshed just below. The new value reaches
    // StepAiming and Ready() on the next frame.
    anim->SetBool("Walk", walking && !isRunning);
    isRunning = input.GetKey(Key::W) && input.GetKey(Key::LeftShift);
    anim->SetBool("Run", isRunning);
}

// Reloading, running or inspecting forces the weapon out of its sights under either control
// scheme.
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

// Under platform controls this runs every frame the button is held, so each step here has to bear
// repeating.
void Firearm::AimIn() {
    const float t = fovSpeed * World().Time().deltaTime;
    // With one sight of 16 degrees and a 0.02 s frame, t is 15 * 0.02 = 0.3 and the view goes from
    // 40 to 40 - 24 * 0.3 = 32.8. Several sights pull in turn, the last one after the others. With
    // no sights the view stays put, yet isAiming is still set.
    for (const Sight& sight : sights) gunCamera->fieldOfView = Approach(gunCamera->fieldOfView, *sight.aimFov, t);
    // The object in Aiming is hidden while the weapon aims and the one in notAiming is shown;
    // AimOut swaps them back. Either may be unset.
    if (Aiming) Aiming->SetActive(false);
    if (notAiming) notAiming->SetActive(true);
    isAiming = true;
    for (const Sight& sight : sights) anim->SetBool(sight.aimBool, true);
    // Keeps the sound to once per aim, however many frames AimIn runs; AimOut rearms it.
    if (!soundHasPlayed) {
        PlayMain(SoundClips.aimSound);
        soundHasPlayed = true;
    }
    for (const Sight& sight : sights)
        if (engine::SpriteRenderer* reticle = sight.Reticle()) reticle->SetEnabled(true);
    // Called on every step, not just when aiming begins, so an override must tolerate repeated
    // calls with the same value.
    OnAim(true);
}

// Also runs frame after frame while the weapon is not aimed under platform controls, which is what
// eases the view back to defaultFov.
void Firearm::AimOut() {
    gunCamera->fieldOfView = Approach(gunCamera->fieldOfView, defaultFov, fovSpeed * World().Time().deltaTime);
    if (Aiming) Aiming->SetActive(true);
    if (notAiming) notAiming->SetActive(false);
    isAiming = false;
    for (const Sight& sight : sights) {
        anim->SetBool(sight.aimBool, false);
        if (engine::SpriteRenderer* reticle = sight.Reticle()) reticle->SetEnabled(false);
    }
    soundHasPlayed = false;
    OnAim(false);
}

void Firearm::TimeScaleKeys() {
    struct Choice {
        engine::Key key;
        float scale;
        const char* text;
    };
    // The text is stored beside the number rather than formatted from it, so change both together.
    static const Choice choices[] = {{engine::Key::Alpha1, 1.0f, "1.0"},
                                     {engine::Key::Alpha2, 0.5f, "0.5"},
                                     {engine::Key::Alpha3, 0.25f, "0.25"},
                                     {engine::Key::Alpha4, 0.1f, "0.1"},
                                     {engine::Key::Alpha5, 0.0f, "0.0"}};
    // There is no early exit: if two of these keys go down in the same frame, the later row wins.
    for (const Choice& c : choices)
        if (World().Input().GetKeyDown(c.key)) {
            // This is the whole world's time scale, not just this weapon's.
            World().Time().timeScale = c.scale;
            timescaleText->SetText(c.text);
        }
}

// Derives outOfAmmo and the weapon label from currentAmmo every frame, so setting either elsewhere
// lasts only until the next call unless the count agrees.
void Firearm::StepAmmunition() {
    if (currentAmmo == 0) {
        currentWeaponText->SetText("OUT OF AMMO");
        outOfAmmo = true;
        // Runs on every frame the magazine is empty, not once as it empties.
        WhileEmpty();
        // One automatic reload at a time: the reload state only shows once the delay is over, so
        // testing the animation alone would start a fresh routine every frame until then.
        if (autoReload && !isReloading && !autoReloadPending) {
            // Set before the routine starts and cleared by AutoReload after its wait.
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
        // Asks for the press itself, so holding the button fires a single shot.
        case FirearmTraits::Trigger::Press: return World().VirtualInput().GetButtonDown("Fire") && Ready();
        case FirearmTraits::Trigger::Pointer: return World().Input().GetMouseButton(0) && Ready();
    }
    // Reached only if trigger holds none of the listed values; such a weapon does not fire.
    return false;
}

// Spends one round and plays the whole shot: sound, animation, flash, projectile, view kick and
// casing. It tests neither readiness nor rate, so Update must do that first.
void Firearm::FireOneShot() {
    lastFired = World().Time().time;
    // outOfAmmo is left alone here. After the last round it rises in the next frame's
    // StepAmmunition.
    currentAmmo -= 1;

    // The silenced sound also needs a silencer renderer to be set, while the flash goes by
    // Silenced(), which does not look at it.
    const bool silencedSound = Traits().silencer && silencer && WeaponAttachmentRenderers.silencerRenderer;
    shootAudioSource->clip = silencedSound ? SoundClips.silencerShootSound : SoundClips.shootSound;
    shootAudioSource->Play();

    // With the light, the flash needs enableMuzzleflash and no silencer; without it, only the
    // silencer matters.
    auto flash = [&](bool withLight) {
        if (withLight ? (enableMuzzleflash && !Silenced()) : !Silenced()) {
            muzzleParticles->Emit(1);
            if (withLight) StartRoutine(MuzzleFlashLight());
        }
    };
    auto randomFlash = [&] {
        // Only a 1 flashes. The default range of 1 up to but not including 5 gives 1, 2, 3 or 4,
        // so about one shot in four.
        if (randomMuzzleflashValue != 1) return;
        // Sparks belong to the random mode alone and do not depend on the silencer.
        if (enableSparks) sparkParticles->Emit(World().Random().Range(minSparkEmission, maxSparkEmission));
        flash(true);
    };
    if (!isAiming) {
        anim->Play("Fire", 0, 0.0f);
        if (randomMuzzleflash) randomFlash();
        else flash(true);
    } else {
        for (const Sight& sight : sights) anim->Play(sight.aimFireState, 0, 0.0f);
        if (randomMuzzleflash) randomFlash();
        else flash(false);
    }
    // Virtual, so a weapon can send something else. A missing template throws from here, after the
    // round is spent and the sound has started.
    SendShot();
    // Weight for the eye only: the drawn view kicks and springs back; the camera that aims stays.
    World().Render().Shake().Kick(Traits().viewKick * (isAiming ? kAimedKick : 1.0f));
    // Nothing after this point may be needed by a weapon without casings.
    if (!Traits().hasCasing) return;
    if (Traits().delayedCasing) StartRoutine(CasingDelay(CasingDelaySeconds()));
    else DropCasing();
}

// Despite its name, bulletForce is passed on as a speed: SendBody sets the velocity outright, so
// the body's mass plays no part.
void Firearm::SendShot() { SendBody(Prefabs.bulletPrefab, Spawnpoints.bulletSpawnPoint, bulletForce, "bulletPrefab"); }

engine::Ref<engine::GameObject> Firearm::SpawnAt(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at,
                                                 const char* what) {
    // The error names the weapon's type and the field, such as "bulletPrefab", so the gap can be
    // found in the scene. The spawn point is not tested and must be set.
    if (!templ) throw engine::MissingReference(fmt::format("{} has no {}", Type().Name(), what));
    return World().Instantiate(*templ, at->Position(), at->Rotation());
}

void Firearm::SendBody(const TemplateAsset& templ, const engine::Ref<engine::Transform>& at, float speed,
                       const char* what) {
    // The copy takes the spawn point's rotation, so turning that point is what aims the shot.
    engine::Ref<engine::GameObject> copy = SpawnAt(templ, at, what);
    if (!copy) return;  // the template failed to build; Instantiate has logged why
    if (auto* body = copy->GetComponent<engine::Rigidbody>()) body->SetVelocity(copy->GetTransform().Forward() * speed);
    else
        World().Log().WarningOnce(templ->Name() + "#norigidbody",
                                  fmt::format("template '{}' has no Rigidbody to carry its velocity", templ->Name()));
}

// Makes two things: the casing object with its own body, and the drawn brass scattered from the
// same port.
void Firearm::DropCasing() {
    SpawnAt(Prefabs.casingPrefab, Spawnpoints.casingSpawnPoint, "casingPrefab");
    // Out along the port's forward (the weapon's right), up and a little ahead.
    const engine::Transform& port = *Spawnpoints.casingSpawnPoint;
    // If the three axes are at right angles, the length is sqrt(1 + 1.96 + 0.16), about 1.77, and
    // the up share is 1.4 / 1.77 = 0.79, a climb of roughly 52 degrees. The sum is normalized
    // below, so these weights set direction only; the speed comes from kBrass.
    const engine::Vec3 out = port.Forward() + port.Up() * 1.4f + GetTransform().Forward() * 0.4f;
    World().Render().Scatter(kBrass, port.Position(), engine::math::LookRotation(glm::normalize(out)));
}

// The port is read after the wait, so the casing leaves from where the weapon is by then, not from
// where it fired.
engine::Routine Firearm::CasingDelay(float seconds) {
    co_await engine::Wait(seconds);
    DropCasing();
}

// Aim, holster and reload sounds share this one source. Shots have their own, so firing does not
// replace the clip set here.
void Firearm::PlayMain(const ClipAsset& clip) {
    if (!clip) return;  // a weapon without this clip stays silent rather than warn each time
    mainAudioSource->clip = clip;
    mainAudioSource->Play();
}

// The magazine is full as soon as this returns, not when the animation ends; until then
// isReloading is what makes Ready() fail.
void Firearm::Reload() {
    const FirearmTraits& traits = Traits();
    // A weapon without reload sounds gets an empty clip, which PlayMain ignores. Otherwise
    // singleReloadClip decides between the common clip and the one passed in.
    auto clip = [&](const ClipAsset& own) {
        return !traits.reloadClips ? ClipAsset{} : traits.singleReloadClip ? SoundClips.reloadSound : own;
    };
    if (!outOfAmmo) {
        anim->Play("Reload Ammo Left", 0, 0.0f);
        PlayMain(clip(SoundClips.reloadSoundAmmoLeft));
        if (bulletInMagRenderer) bulletInMagRenderer->SetEnabled(true);
    } else {
        // Shared with AutoReload, so a manual and an automatic reload from empty look and sound
        // the same.
        ReloadOutOfAmmoStep();
    }
    // Cleared only after the branch above has read it, and together with the refill: with the
    // count still 0, StepAmmunition would raise it again.
    outOfAmmo = false;
    currentAmmo = ammo;
}

// Plays the empty reload only; refilling the magazine is left to the caller.
void Firearm::ReloadOutOfAmmoStep() {
    const FirearmTraits& traits = Traits();
    anim->Play("Reload Out Of Ammo", 0, 0.0f);
    if (traits.reloadClips)
        PlayMain(traits.singleReloadClip ? SoundClips.reloadSound : SoundClips.reloadSoundOutOfAmmo);
    // Tested before the routine starts because ShowBulletInMag uses the renderer without a check
    // of its own.
    if (bulletInMagRenderer) {
        // The empty magazine shows no bullet until showBulletInMagDelay, 0.6 s by default, has
        // passed.
        bulletInMagRenderer->SetEnabled(false);
        StartRoutine(ShowBulletInMag());
    }
}

// The delay lets the throw animation play first. The spawn point is read after the wait, so the
// grenade follows any movement made meanwhile.
engine::Routine Firearm::GrenadeSpawnDelay() {
    co_await engine::Wait(grenadeSpawnDelay);
    SpawnAt(Prefabs.grenadePrefab, Spawnpoints.grenadeSpawnPoint, "grenadePrefab");
}

engine::Routine Firearm::AutoReload() {
    // Runs before the wait, while the magazine is still empty.
    OnAutoReloadStarted();
    co_await engine::Wait(autoReloadDelay);
    // Nothing suspends between here and the refill, so StepAmmunition cannot see an empty magazine
    // with the flag down and start a second routine.
    autoReloadPending = false;
    // A manual reload during the wait has already cleared outOfAmmo, and the empty animation is
    // then not played over it.
    if (outOfAmmo) ReloadOutOfAmmoStep();
    outOfAmmo = false;
    currentAmmo = ammo;
}

engine::Routine Firearm::ShowBulletInMag() {
    co_await engine::Wait(showBulletInMagDelay);
    bulletInMagRenderer->SetEnabled(true);
}

// With the defaults the light goes out after 0.02 s, well within the 0.1 s between shots, so each
// flash ends before the next begins.
engine::Routine Firearm::MuzzleFlashLight() {
    muzzleflashLight->SetEnabled(true);
    co_await engine::Wait(lightDuration);
    muzzleflashLight->SetEnabled(false);
}

}  // namespace game
