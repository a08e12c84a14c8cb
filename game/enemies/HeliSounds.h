#pragma once
// The helicopter's rotor loop, made in code: "HeliRotor".
namespace engine {
class AssetDatabase;
}

namespace game {

void AddHeliSounds(engine::AssetDatabase& assets);

}  // namespace game
