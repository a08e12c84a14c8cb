#pragma once
// The player's sounds, synthesized: the hurt grunt and the walking and running footstep loops.
namespace engine {
class World;
}

namespace game {

inline constexpr const char* kPlayerHurtClip = "PlayerHurt";
inline constexpr const char* kPlayerWalkClip = "PlayerWalk";
inline constexpr const char* kPlayerRunClip = "PlayerRun";

// Adds the clips to the World's assets under the names above.
void AddPlayerSounds(engine::World& world);

}  // namespace game
