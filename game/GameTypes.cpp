#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/enemies/HeliHealth.h"
#include "game/enemies/HeliSounds.h"
#include "game/enemies/HelicopterController.h"
#include "game/flow/GameManager.h"
#include "game/guns/AutoAimGun.h"
#include "game/guns/GunSounds.h"
#include "game/guns/Lifetime.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
    // enemies
    registry.Register(HeliHealth::Reflect());
    registry.Register(HelicopterController::Reflect());
    // guns
    registry.Register(Turret2::Reflect());
    registry.Register(HeavyMachingun::Reflect());
    registry.Register(Lifetime::Reflect());
}

void InstallGame(engine::World& world) {
    AddHeliSounds(world.Assets());
    AddGunSounds(world.Assets());
}

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
