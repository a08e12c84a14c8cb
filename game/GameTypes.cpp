#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"
#include "game/sounds/SoundBank.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
}

void InstallGame(engine::World& world) {
    sounds::Install(world.Assets());
}

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
