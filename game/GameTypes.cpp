#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"
#include "game/player/CameraFollow.h"
#include "game/player/FpsControllerVorn.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerSounds.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
    // player
    registry.Register(CameraFollow::Reflect());
    registry.Register(FPSControllerVorn::FpsControllerVorn::Reflect());
    registry.Register(PlayerHealth::Reflect());
}

void InstallGame(engine::World& world) { AddPlayerSounds(world); }

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
