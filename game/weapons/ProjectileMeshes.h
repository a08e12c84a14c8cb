#pragma once
// The projectiles' shapes at their true size, made here from turned profiles and boxes: a bullet,
// a shot pellet, a hand grenade, a launcher grenade and a rocket. Each part's colour is in the
// vertices, so the templates' renderers draw them in white.
namespace engine {
class AssetDatabase;
}

namespace game {

// Mesh names, as the templates give them.
inline constexpr const char* kBulletMesh = "BulletSlug";    // along +Z: 9 mm × 25 mm at the bullet's scale of 0.5
inline constexpr const char* kPelletMesh = "ShotPellet";    // 8 mm across at the pellet's scale of 0.5
inline constexpr const char* kGrenadeMesh = "HandGrenade";  // upright along +Y, 13 cm across its body
inline constexpr const char* kShellMesh = "GrenadeShell";   // along +Z, 10 cm long and 4.5 cm across
inline constexpr const char* kRocketMesh = "RocketShell";   // along +Y, 50 cm long, 9 cm across the warhead

// Adds them to the World's meshes; each is made once per World, when it starts.
void AddProjectileMeshes(engine::AssetDatabase& assets);

}  // namespace game
