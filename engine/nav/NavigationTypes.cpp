/*
 * Hands the reflected description of the agent component to the given type registry.
 */
#include "engine/nav/NavigationTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

void RegisterNavigationTypes(TypeRegistry& registry) { registry.Register(NavMeshAgent::Reflect()); }

}  // namespace engine
