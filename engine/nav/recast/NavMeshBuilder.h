#pragma once
// Recast's pipeline from world-space triangles to a Detour navigation mesh, one tile or many; and
// the mesh to and from the tile sets of mesh files.
#include <memory>
#include <span>
#include <string>

#include "engine/math/Math.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/nav/NavSettings.h"

class dtNavMesh;

namespace engine {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Null, with the reason in `error`, when the input or the settings are unusable or Recast fails.
// Triangles of either winding count as walkable when flat enough: collider meshes come both ways.
NavMeshPtr BuildNavMesh(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                        std::string* error);

// The mesh of a checked tile set (ReadNavMeshFile); null, with the reason, when Detour refuses it.
NavMeshPtr LoadNavMesh(const NavTileSet& set, std::string* error);
// The mesh's tiles as a tile set (NavMeshFile.h).
std::string ExportNavMesh(const dtNavMesh& mesh);

}  // namespace engine
