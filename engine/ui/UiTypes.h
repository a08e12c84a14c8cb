#pragma once
// Registers the interface module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterUiTypes(TypeRegistry& registry);

}  // namespace engine
