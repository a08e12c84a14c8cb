/*
 * Fills one registry with component types: Transform's reflected description goes in first, then
 * each module adds its own through the function called for it here.
 */
#include "engine/assets/EngineTypes.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Register(Transform::Reflect());
    RegisterPhysicsTypes(registry);
    RegisterNavigationTypes(registry);
    RegisterAnimationTypes(registry);
    RegisterAudioTypes(registry);
    RegisterUiTypes(registry);
    RegisterRenderTypes(registry);
    RegisterInputTypes(registry);
}

}  // namespace engine
