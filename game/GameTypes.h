#pragma once
// Registers the game with a World: its behaviours (so scenes and templates can name them), and
// the assets it makes in code.
namespace engine {
class TypeRegistry;
class World;
struct WorldOptions;
}  // namespace engine

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry);
// Sounds synthesized and meshes built in code, state-entry hook types: what must exist before a
// scene loads.
void InstallGame(engine::World& world);
// Both of the above set on `options`.
void UseGame(engine::WorldOptions& options);

}  // namespace game
