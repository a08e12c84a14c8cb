#pragma once
// The front end's sounds, synthesized so every build has the same samples.
namespace engine {
class World;
}

namespace game {

inline constexpr const char* kClickSound = "UIClick";      // menu buttons
inline constexpr const char* kFootstepSound = "Footstep";  // the showcase character's states
inline constexpr const char* kSwooshSound = "Swoosh";      // the showcase character's attacks

void InstallFrontendSounds(engine::World& world);

}  // namespace game
