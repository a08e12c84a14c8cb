#include "engine/assets/EngineTypes.h"
#include "engine/assets/TypeInfo.h"

namespace engine {

void RegisterInputTypes(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace engine
