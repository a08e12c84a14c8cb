#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"
#include "game/props/ExplosiveProps.h"
#include "game/weapons/BulletScript.h"
#include "game/weapons/EffectLifetime.h"
#include "game/weapons/Firearms.h"
#include "game/weapons/GrenadeScript.h"
#include "game/weapons/ProjectileScript.h"
#include "game/weapons/WeaponSounds.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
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
    registry.Register(EffectLifetime::Reflect());
    // props
    registry.Register(ExplosiveBarrelScript::Reflect());
    registry.Register(GasTankScript::Reflect());
}

void InstallGame(engine::World& world) { AddWeaponSounds(world); }

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
