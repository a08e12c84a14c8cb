/*
 * Ties the game to an engine World through two hooks, one for types and one for content. UseGame
 * only stores the two functions in the options, so it has to run before a World is constructed
 * from them. RegisterGameTypes needs just a registry, while InstallGame needs a World whose
 * assets, animation, application and progress can be reached. No state is kept here: what the
 * hooks add goes to the registry, the World, or the best-level source set at the end of the
 * install.
 */
#include "game/GameTypes.h"

#include <memory>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/platform/Progress.h"
#include "game/enemies/EnemyAttack.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/EnemyHealthBar.h"
#include "game/enemies/EnemyMove.h"
#include "game/enemies/HeliHealth.h"
#include "game/enemies/HeliSounds.h"
#include "game/enemies/HelicopterController.h"
#include "game/flow/GameManager.h"
#include "game/frontend/Backdrop.h"
#include "game/frontend/FrontendSounds.h"
#include "game/frontend/HudLayout.h"
#include "game/frontend/Menus.h"
#include "game/frontend/SceneBehaviours.h"
#include "game/frontend/SettingsMenu.h"
#include "game/guns/AutoAimGun.h"
#include "game/guns/GunSounds.h"
#include "game/guns/Lifetime.h"
#include "game/hud/CombatHud.h"
#include "game/hud/HudEvents.h"
#include "game/hud/HudSounds.h"
#include "game/hud/RunSummary.h"
#include "game/models/ModelBank.h"
#include "game/player/CameraFollow.h"
#include "game/player/FpsControllerVorn.h"
#include "game/player/Move.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerPickUp.h"
#include "game/player/PlayerSounds.h"
#include "game/player/WeaponSelection.h"
#include "game/props/ExplosiveProps.h"
#include "game/sounds/SoundBank.h"
#include "game/sounds/Soundtrack.h"
#include "game/weapons/BulletScript.h"
#include "game/weapons/Firearms.h"
#include "game/weapons/GrenadeScript.h"
#include "game/weapons/ProjectileMeshes.h"
#include "game/weapons/ProjectileScript.h"
#include "game/weapons/WeaponSounds.h"

namespace game {

// The list is written out by hand, so a new behaviour needs both its include above and a line
// here. The headings group the lines for reading only and have no effect on registration.
void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
    // player
    registry.Register(BigDataItem::Reflect());
    registry.Register(CameraFollow::Reflect());
    // The outer scope and the class differ only in letter case, so both parts must be spelled
    // exactly.
    registry.Register(FPSControllerVorn::FpsControllerVorn::Reflect());
    registry.Register(ItemID::Reflect());
    registry.Register(Move::Reflect());
    registry.Register(PlayerHealth::Reflect());
    registry.Register(PlayerInventory::Reflect());
    registry.Register(PlayerPickUp::Reflect());
    registry.Register(Weaponswitch::Reflect());
    registry.Register(weaponEquip::Reflect());
    // enemies
    registry.Register(HeliHealth::Reflect());
    registry.Register(HelicopterController::Reflect());
    // guns
    registry.Register(Turret2::Reflect());
    registry.Register(HeavyMachingun::Reflect());
    registry.Register(Lifetime::Reflect());
    // Health, attack and move each come as five separate types, one plain and one each for wolf,
    // rhino, bull and devil. Each passes its own Reflect() result, so the line for EnemyHealth
    // does not stand in for WolfHealth.
    registry.Register(EnemyHealth::Reflect());
    registry.Register(WolfHealth::Reflect());
    registry.Register(RhinoHealth::Reflect());
    registry.Register(BullHealth::Reflect());
    registry.Register(DevilHealth::Reflect());
    registry.Register(EnemyHealthBar::Reflect());
    registry.Register(EnemyAttack::Reflect());
    registry.Register(WolfAttack::Reflect());
    registry.Register(RhinoAttack::Reflect());
    registry.Register(BullAttack::Reflect());
    registry.Register(DevilAttack::Reflect());
    registry.Register(EnemyMove::Reflect());
    registry.Register(WolfMove::Reflect());
    registry.Register(RhinoMove::Reflect());
    registry.Register(BullMove::Reflect());
    registry.Register(devilMove::Reflect());
    // frontend
    registry.Register(ApplicationManager::Reflect());
    registry.Register(GameOverMenu::Reflect());
    registry.Register(HideAndSee::Reflect());
    registry.Register(LookAtCamera::Reflect());
    registry.Register(BackdropCamera::Reflect());
    registry.Register(BackdropCrowd::Reflect());
    registry.Register(BackdropWalker::Reflect());
    registry.Register(Menu::Reflect());
    registry.Register(PointLight::Reflect());
    registry.Register(PortraitNotice::Reflect());
    registry.Register(SettingControl::Reflect());
    registry.Register(SettingsMenu::Reflect());
    registry.Register(SpeedReadout::Reflect());
    // hud
    registry.Register(CombatHud::Reflect());
    registry.Register(HudEvents::Reflect());
    // weapons
    registry.Register(AutomaticGunScriptVorn::Reflect());
    registry.Register(HandgunScriptVorn::Reflect());
    registry.Register(PumpShotgunScriptVorn::Reflect());
    registry.Register(SniperScriptVorn::Reflect());
    registry.Register(BoltActionSniperScriptVorn::Reflect());
    registry.Register(GrenadeLauncherScriptVorn::Reflect());
    registry.Register(RocketLauncherScriptVorn::Reflect());
    registry.Register(BulletScript::Reflect());
    registry.Register(GrenadeScript::Reflect());
    registry.Register(ProjectileScript::Reflect());
    // props
    registry.Register(ExplosiveBarrelScript::Reflect());
    registry.Register(GasTankScript::Reflect());
}

// Some helpers take the whole World and others only its assets, so the argument shows how far each
// one can reach.
void InstallGame(engine::World& world) {
    AddPlayerSounds(world);
    AddHeliSounds(world.Assets());
    AddGunSounds(world.Assets());
    AddHudSounds(world.Assets());
    sounds::Install(world);
    Soundtrack::Install(world);
    models::Install(world);
    InstallFrontendSounds(world);
    AddWeaponSounds(world);
    AddProjectileMeshes(world.Assets());
    // Registers a factory under the type's name rather than an instance: each call makes a new
    // PlaySoundScript and hands its ownership to the caller.
    world.Animation().RegisterStateBehaviour(PlaySoundScript::kTypeName,
                                             [] { return std::make_unique<PlaySoundScript>(); });
    // The handler holds the World by reference, so it must not run once that World is destroyed.
    world.Application().onFocusLost = [&world] { GameManager::PauseOnFocusLoss(world); };
    // The summary's best level is the one the player's progress keeps (0: none yet).
    SetBestLevelSource([](engine::World& w, const std::string& arena) -> std::optional<int> {
        // Captures nothing and asks the World passed in on each call, so the answer is looked up
        // when needed, not fixed at install time.
        const int best = w.Progress().BestLevel(arena);
        // A stored 7 is returned as 7, while 0 or less becomes an empty optional, so the caller
        // can tell "no record" from a real level.
        return best > 0 ? std::optional<int>(best) : std::nullopt;
    });
}

// Overwrites just these two members and leaves the other options as they were, so the caller can
// set those before or after this call. Neither function runs here.
void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
