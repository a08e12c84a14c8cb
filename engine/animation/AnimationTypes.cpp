#include "engine/assets/EngineTypes.h"
#include "engine/assets/TypeInfo.h"

namespace engine {

void RegisterAnimationTypes(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace engine
