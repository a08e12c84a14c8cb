#pragma once
// Registers the render state module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace engine
