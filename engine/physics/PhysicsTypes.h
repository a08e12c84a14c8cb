#pragma once
// Registers the physics module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
