#pragma once
// What a struck surface sounds like (flesh, metal, stone, ground or wood), told from what was hit.
//
// Presentation only: the sound plays at the point through the AudioSystem (no object is made),
// and choosing it reads only the struck object's and its parents' tags and names. The arenas
// carry no surface data of their own, so their objects are told apart by the names they use
// ("Ground"; crates and logs are wood); anything else solid is stone.
#include "engine/math/Math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

enum class Surface { Flesh, Metal, Stone, Ground, Wood };

Surface SurfaceOf(const engine::GameObject& struck);
const char* SurfaceSound(Surface surface);  // the clip's name
// The struck surface's sound at `at`, from the World's own voices.
void PlaySurfaceHit(engine::World& world, const engine::GameObject& struck, engine::Vec3 at);

}  // namespace game
