/*
 * Sets seven held weapons apart from one another while the firing, reloading and aiming they share
 * stays in `Firearm`. Each class answers `Traits()` with one constant row and overrides a step
 * only where a flag or number can't express the difference. Its `Reflect()` adds the weapon's own
 * fields to what `Reflected` supplies. Effects that take time, the handgun's slide and the hidden
 * rocket, run as routines that wait and then change the animator or renderer back.
 */
#include "game/weapons/Firearms.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace game {

namespace {

using Trigger = FirearmTraits::Trigger;

// How each weapon differs from the automatic rifle, whose traits are the defaults.
constexpr FirearmTraits kAutomaticGun{};
// A field not named in a row keeps the default from `FirearmTraits`, and the named ones must
// follow the order in which that struct declares them. `scopes` is a bit mask: 0b0110 sets bits 1
// and 2 and leaves bits 0 and 3 clear.
constexpr FirearmTraits kHandgun{.trigger = Trigger::Press, .scopes = 0b0110, .viewKick = 1.4f};
constexpr FirearmTraits kGrenadeLauncher{.trigger = Trigger::Press,
                                         .reloadControl = false,
                                         .hasCasing = false,
                                         .silencer = false,
                                         .singleReloadClip = true,
                                         .viewKick = 3.5f};
// `singleAim` goes with an override of `SingleAimFov()`, here and in both sniper rows; those three
// rows also clear `scopes` and `ironSights`.
constexpr FirearmTraits kRocketLauncher{.trigger = Trigger::Press,
                                        .reloadControl = false,
                                        .hasCasing = false,
                                        .scopes = 0,
                                        .ironSights = false,
                                        .singleAim = true,
                                        .silencer = false,
                                        .singleReloadClip = true,
                                        .viewKick = 4.5f};
// `delayedCasing` goes with an override of `CasingDelaySeconds()`: 0.5 seconds by default here and
// 0.6 for the bolt-action sniper. A new row that sets the flag needs its own delay as well.
constexpr FirearmTraits kPumpShotgun{.trigger = Trigger::Pointer,
                                     .platformControls = true,
                                     .delayedCasing = true,
                                     .silencer = false,
                                     .reloadClips = false,
                                     .viewKick = 4.0f};
constexpr FirearmTraits kSniper{.trigger = Trigger::Pointer,
                                .platformControls = true,
                                .scopes = 0,
                                .ironSights = false,
                                .singleAim = true,
                                .viewKick = 2.5f};
constexpr FirearmTraits kBoltActionSniper{.trigger = Trigger::Pointer,
                                          .platformControls = true,
                                          .delayedCasing = true,
                                          .scopes = 0,
                                          .ironSights = false,
                                          .singleAim = true,
                                          .reloadClips = false,
                                          .viewKick = 3.0f};

}  // namespace

// --- Automatic rifle ----------------------------------------------------------------------------

const engine::TypeInfo& AutomaticGunScriptVorn::Reflect() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and later calls cost no rebuilding.
    static const auto info = Reflected(engine::TypeInfo::For<AutomaticGunScriptVorn>("AutomaticGunScriptVorn"));
    return info;
}

const FirearmTraits& AutomaticGunScriptVorn::Traits() const { return kAutomaticGun; }

// --- Handgun ------------------------------------------------------------------------------------

const engine::TypeInfo& HandgunScriptVorn::Reflect() {
    static const auto info = Reflected(engine::TypeInfo::For<HandgunScriptVorn>("HandgunScriptVorn"))
                                 .Field("sliderBackTimer", &HandgunScriptVorn::sliderBackTimer)
                                 .Field("hasStartedSliderBack", &HandgunScriptVorn::hasStartedSliderBack);
    return info;
}

const FirearmTraits& HandgunScriptVorn::Traits() const { return kHandgun; }

// Both calls set fixed values instead of adding to the current ones, so repeating this while the
// magazine is empty changes nothing further. `HandgunSliderBackDelay` undoes the pair.
void HandgunScriptVorn::WhileEmpty() {
    anim->SetBool("Out Of Ammo Slider", true);
    anim->SetLayerWeight(1, 1.0f);
}

void HandgunScriptVorn::OnReloadPressed() {
    // One slide return at a time: with the default 1.58 seconds, a press at 1.0 after the first is
    // ignored, while one at 2.0 starts a new wait.
    if (hasStartedSliderBack) return;
    // Raised before the routine starts, because the routine is what lowers it. Set afterwards, it
    // could overwrite that clearing and block later presses.
    hasStartedSliderBack = true;
    StartRoutine(HandgunSliderBackDelay());
}

engine::Routine HandgunScriptVorn::HandgunSliderBackDelay() {
    co_await engine::Wait(sliderBackTimer);
    anim->SetBool("Out Of Ammo Slider", false);
    // Layer 1 has to drop back to zero together with the bool, since `WhileEmpty` raised both.
    anim->SetLayerWeight(1, 0.0f);
    hasStartedSliderBack = false;
}

// --- Grenade launcher ---------------------------------------------------------------------------

const engine::TypeInfo& GrenadeLauncherScriptVorn::Reflect() {
    static const auto info = Reflected(engine::TypeInfo::For<GrenadeLauncherScriptVorn>("GrenadeLauncherScriptVorn"))
                                 .Field("projectilePrefab", &GrenadeLauncherScriptVorn::projectilePrefab);
    return info;
}

const FirearmTraits& GrenadeLauncherScriptVorn::Traits() const { return kGrenadeLauncher; }

// The projectile pushes itself off when it starts, so it leaves at rest.
void GrenadeLauncherScriptVorn::SendShot() {
    // Takes the place of the bullet that other weapons send: the launcher's own prefab leaves from
    // the shared record's bullet point.
    SendBody(projectilePrefab, Spawnpoints.bulletSpawnPoint, 0.0f, "projectilePrefab");
}

// --- Rocket launcher ----------------------------------------------------------------------------

const engine::TypeInfo& RocketLauncherScriptVorn::Reflect() {
    static const auto info = Reflected(engine::TypeInfo::For<RocketLauncherScriptVorn>("RocketLauncherScriptVorn"))
                                 .Field("projectilePrefab", &RocketLauncherScriptVorn::projectilePrefab)
                                 .Field("aimFov", &RocketLauncherScriptVorn::aimFov)
                                 .Field("projectileRenderer", &RocketLauncherScriptVorn::projectileRenderer)
                                 .Field("showProjectileDelay", &RocketLauncherScriptVorn::showProjectileDelay);
    return info;
}

const FirearmTraits& RocketLauncherScriptVorn::Traits() const { return kRocketLauncher; }

void RocketLauncherScriptVorn::SendShot() {
    SendBody(projectilePrefab, Spawnpoints.bulletSpawnPoint, 0.0f, "projectilePrefab");
}

void RocketLauncherScriptVorn::OnAutoReloadStarted() { StartRoutine(ShowProjectileDelay()); }

engine::Routine RocketLauncherScriptVorn::ShowProjectileDelay() {
    // Hidden at once, so the launcher looks empty from the start of the automatic reload until
    // `showProjectileDelay` has passed, one second by default.
    projectileRenderer->SetEnabled(false);
    co_await engine::Wait(showProjectileDelay);
    projectileRenderer->SetEnabled(true);
}

// --- Pump shotgun -------------------------------------------------------------------------------

const engine::TypeInfo& PumpShotgunScriptVorn::Reflect() {
    // Data under "Spawnpoints" fills `ShotgunSpawnpoints` here, the record with a list of bullet
    // points, and not the inherited `Spawnpoints` member. `Awake` bridges the two.
    static const auto info =
        Reflected(engine::TypeInfo::For<PumpShotgunScriptVorn>("PumpShotgunScriptVorn"), false)
            .Field("Spawnpoints", &PumpShotgunScriptVorn::ShotgunSpawnpoints)
            .Field("useRandomBulletSpawnRotation", &PumpShotgunScriptVorn::useRandomBulletSpawnRotation)
            .Field("bulletSpawnPointMinRotation", &PumpShotgunScriptVorn::bulletSpawnPointMinRotation)
            .Field("bulletSpawnPointMaxRotation", &PumpShotgunScriptVorn::bulletSpawnPointMaxRotation)
            .Field("casingDelayTimer", &PumpShotgunScriptVorn::casingDelayTimer);
    return info;
}

const FirearmTraits& PumpShotgunScriptVorn::Traits() const { return kPumpShotgun; }

void PumpShotgunScriptVorn::Awake() {
    // The shared steps drop casings and throw grenades from the single-point record.
    Spawnpoints.casingSpawnPoint = ShotgunSpawnpoints.casingSpawnPoint;
    Spawnpoints.grenadeSpawnPoint = ShotgunSpawnpoints.grenadeSpawnPoint;
    // Runs last, so the shared set-up already finds both copied points in place.
    Firearm::Awake();
}

void PumpShotgunScriptVorn::SendShot() {
    // The number of spawn points decides the number of pellets: eight points send eight bodies for
    // one shot, and an empty list sends none.
    for (const engine::Ref<engine::Transform>& point : ShotgunSpawnpoints.bulletSpawnPoint) {
        if (useRandomBulletSpawnRotation) {
            // Each pellet leaves along its own spread, drawn afresh for every shot.
            const float pitch = World().Random().Range(bulletSpawnPointMinRotation, bulletSpawnPointMaxRotation);
            const float yaw = World().Random().Range(bulletSpawnPointMinRotation, bulletSpawnPointMaxRotation);
            // Replaces the point's local rotation instead of adding to it, so spread doesn't build
            // up from shot to shot. With the default limits of -5 and 5, a draw of 3 and -4 gives
            // pitch 3, yaw -4 and no roll. With the random option off, the point keeps the
            // rotation it has.
            point->SetLocalEulerAngles(engine::Vec3(pitch, yaw, 0.0f));
        }
        SendBody(Prefabs.bulletPrefab, point, bulletForce, "bulletPrefab");
    }
}

// --- Sniper -------------------------------------------------------------------------------------

const engine::TypeInfo& SniperScriptVorn::Reflect() {
    // `SingleAimFov()` returns a reference to this field, so a changed value shows through without
    // being copied anywhere. The name is spelled "aimFOV" for both snipers but "aimFov" for the
    // rocket launcher.
    static const auto info = Reflected(engine::TypeInfo::For<SniperScriptVorn>("SniperScriptVorn"))
                                 .Field("aimFOV", &SniperScriptVorn::aimFOV);
    return info;
}

const FirearmTraits& SniperScriptVorn::Traits() const { return kSniper; }

// --- Bolt-action sniper -------------------------------------------------------------------------

const engine::TypeInfo& BoltActionSniperScriptVorn::Reflect() {
    static const auto info = Reflected(engine::TypeInfo::For<BoltActionSniperScriptVorn>("BoltActionSniperScriptVorn"))
                                 .Field("aimFOV", &BoltActionSniperScriptVorn::aimFOV)
                                 .Field("casingDelayTimer", &BoltActionSniperScriptVorn::casingDelayTimer)
                                 .Field("scopeRenderer", &BoltActionSniperScriptVorn::scopeRenderer)
                                 .Field("defaultColor", &BoltActionSniperScriptVorn::defaultColor)
                                 .Field("fadeColor", &BoltActionSniperScriptVorn::fadeColor);
    return info;
}

const FirearmTraits& BoltActionSniperScriptVorn::Traits() const { return kBoltActionSniper; }

void BoltActionSniperScriptVorn::OnAim(bool in) {
    // The scope renderer is optional; without one, aiming leaves colours alone. The change is a
    // single assignment, by default from (1, 1, 1, 1) to opaque black on aiming in and back on
    // aiming out.
    if (scopeRenderer) scopeRenderer->color = in ? fadeColor : defaultColor;
}

}  // namespace game
