#include "engine/assets/EngineTypes.h"
#include "engine/core/TypeInfo.h"

namespace engine {

// Input has no components: the on-screen controls that feed it are interface types (UiTypes.cpp).
void RegisterInputTypes(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace engine
