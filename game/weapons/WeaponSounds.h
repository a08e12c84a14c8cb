#pragma once
// The weapons' and props' sounds, synthesized in code so every run has the same samples.
namespace engine {
class World;
}

namespace game {

// Adds every weapon, projectile, impact and prop clip to the World's assets by name.
void AddWeaponSounds(engine::World& world);

}  // namespace game
