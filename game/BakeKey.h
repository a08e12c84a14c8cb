#pragma once
// The key of the code that makes the families the build bakes (the synthesized sounds, the model
// meshes): a hash of its sources, made by the build (cmake/BakeKey.cmake). A baked file under
// another key was made by other code and is never read.
#include <cstdint>

namespace game {

std::uint64_t BakeKey();

}  // namespace game
