#pragma once
// Registers the animation module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterAnimationTypes(TypeRegistry& registry);

}  // namespace engine
