#include "engine/assets/EngineTypes.h"

#include "engine/assets/TypeInfo.h"
#include "engine/core/Transform.h"

namespace engine {

void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Register(Transform::Reflect());
    // Each module adds its components below.
}

}  // namespace engine
