#pragma once
// The per-frame state hash of a run: the engine's share (objects, poses, random state) plus what
// the game keeps (healths, the manager's registry counts, the level).
#include <cstdint>

namespace engine {
class World;
}

namespace game {

std::uint64_t GameStateHash(engine::World& world);

}  // namespace game
