#pragma once
// A navigation mesh on disk: the build's baked meshes and the player's mesh cache, one format for
// every backend. A small header of ours, then the tile set exactly as @recast-navigation/core's
// exportNavMesh writes it and importNavMesh reads it (docs/architecture.md: "Navigation mesh
// files"). The header's key says which input the mesh was built from, so a file left from other
// triangles or other settings is never used.
//
// The bytes come from disk (the player's cache folder is theirs to damage), so reading checks every
// count and size before it is used, down to each tile's polygons, before any backend sees a byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavSettings.h"

namespace engine {

inline constexpr std::uint32_t kNavMeshFileVersion = 1;

// Detour's dtNavMeshParams, field for field (the native backend checks it against the header).
struct NavMeshParams {
    float origin[3] = {0, 0, 0};
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
    int maxTiles = 0;
    int maxPolys = 0;
};

// One tile as dtCreateNavMeshData made it, and its reference in the mesh it came from.
struct NavTileBytes {
    std::uint32_t ref = 0;
    std::span<const unsigned char> data;
};

// A checked tile set: the tiles point into the bytes it was read from.
struct NavTileSet {
    NavMeshParams params;
    std::vector<NavTileBytes> tiles;
};

// What a mesh is built from: the triangles, the settings and `salt` (the cache adds the assets
// folder; a baked file, which lives in that folder, adds nothing).
std::uint64_t NavMeshKey(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                         std::string_view salt = {});

// The tile set's bytes (exportNavMesh's form) from its parts.
std::string WriteNavTileSet(const NavTileSet& set);

// The whole file: our header with `key`, then `tileSet` (WriteNavTileSet's bytes, or a backend's export).
std::string WriteNavMeshFile(std::uint64_t key, std::string_view tileSet);

enum class NavFileRead {
    Read,   // `set` holds the checked tiles
    Stale,  // a sound file built from other input
    Corrupt,
};

// Checks `bytes` as a mesh file for `key`. Anything but Read says why in `problem`.
NavFileRead ReadNavMeshFile(std::span<const unsigned char> bytes, std::uint64_t key, NavTileSet& set,
                            std::string& problem);

// The tile-set part alone (what follows the header), checked the same way; false with the reason.
bool ReadNavTileSet(std::span<const unsigned char> bytes, NavTileSet& set, std::string& problem);

}  // namespace engine
