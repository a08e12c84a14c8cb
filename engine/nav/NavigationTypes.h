#pragma once
// Registers the navigation module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterNavigationTypes(TypeRegistry& registry);

}  // namespace engine
