#include "engine/assets/EngineTypes.h"
#include "engine/assets/TypeInfo.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace engine
