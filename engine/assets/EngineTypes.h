#pragma once
// Registers the component types the engine itself provides, so data can name them.
namespace engine {
class TypeRegistry;
void RegisterEngineTypes(TypeRegistry& registry);

// One per module, each in its own folder.
void RegisterPhysicsTypes(TypeRegistry& registry);  // engine/physics/PhysicsTypes.cpp
void RegisterNavigationTypes(TypeRegistry& registry);  // engine/nav/NavigationTypes.cpp
void RegisterAnimationTypes(TypeRegistry& registry);  // engine/animation/AnimationTypes.cpp
void RegisterAudioTypes(TypeRegistry& registry);  // engine/audio/AudioTypes.cpp
void RegisterUiTypes(TypeRegistry& registry);  // engine/ui/UiTypes.cpp
void RegisterRenderTypes(TypeRegistry& registry);  // engine/render/RenderTypes.cpp
void RegisterInputTypes(TypeRegistry& registry);  // engine/input/InputTypes.cpp
}  // namespace engine
