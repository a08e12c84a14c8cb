#pragma once
// Registers the sound module's component types, so data can name them.
namespace engine {

class TypeRegistry;

void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine
