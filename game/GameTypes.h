#pragma once
// Registers the game's behaviours, so scenes and templates can name them.
namespace engine {
class TypeRegistry;
}

namespace game {
void RegisterGameTypes(engine::TypeRegistry& registry);
}  // namespace game
