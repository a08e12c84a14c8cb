#pragma once
// Registers the component types the engine itself provides, so data can name them.
namespace engine {
class TypeRegistry;
void RegisterEngineTypes(TypeRegistry& registry);
}  // namespace engine
