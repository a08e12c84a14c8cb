#pragma once
// A model family on disk, as the build bakes it (BAKED/models/FAMILY.models, through
// horde-navbake): each mesh's name, positions, normals, colours and indices exactly as the family's
// code made them, in engine/assets/BakedFile's envelope under this build's key.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/BakedFile.h"
#include "game/models/ModelBank.h"

namespace game::models {

inline constexpr std::string_view kModelFileKind = "MSHS";
inline constexpr const char* kModelFileExtension = ".models";

std::string WriteModelFamily(const Meshes& family, std::uint64_t key);
// The meshes of a body inside the envelope; false, with the reason, for any count or value that
// does not make a mesh (engine::Mesh's own checks).
bool ReadModelFamilyBody(std::string_view body, Meshes& family, std::string& problem);

}  // namespace game::models
