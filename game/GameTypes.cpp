#include "game/GameTypes.h"

#include "engine/assets/TypeInfo.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    (void)registry;  // each subsystem adds its behaviours here
}

}  // namespace game
