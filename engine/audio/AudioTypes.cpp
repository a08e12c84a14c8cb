#include "engine/assets/EngineTypes.h"
#include "engine/assets/TypeInfo.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace engine
