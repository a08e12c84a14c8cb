#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
}

void InstallGame(engine::World& world) { (void)world; }

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
