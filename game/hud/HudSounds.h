#pragma once
// The HUD's sounds, made in code: "HitMarker" (a hit landed) and "KillMarker" (it killed).
namespace engine {
class AssetDatabase;
}

namespace game {

inline constexpr const char* kHitMarkerSound = "HitMarker";
inline constexpr const char* kKillMarkerSound = "KillMarker";

void AddHudSounds(engine::AssetDatabase& assets);

}  // namespace game
