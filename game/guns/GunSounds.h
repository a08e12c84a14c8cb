#pragma once
// The guns' shot sounds, made in code: "TurretShot" and "HeavyMachingunShot".
namespace engine {
class AssetDatabase;
}

namespace game {

void AddGunSounds(engine::AssetDatabase& assets);

}  // namespace game
