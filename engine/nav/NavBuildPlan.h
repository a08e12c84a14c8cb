#pragma once
// What a navigation mesh build needs before Recast runs, the same for every backend: the input
// checked, each triangle's area (walkable from either face), the bounds, and Recast's config for
// the one tile or for each tile of a tiled mesh. The backends run Recast's pipeline on it.
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavSettings.h"

namespace engine {

// Recast's and Detour's constants the plan uses (the native backend checks them against the headers).
inline constexpr unsigned char kNavNullArea = 0;       // RC_NULL_AREA
inline constexpr unsigned char kNavWalkableArea = 63;  // RC_WALKABLE_AREA
inline constexpr unsigned short kNavWalkableFlag = 1;  // Detour's default filter skips polygons with no flag
inline constexpr int kNavVertsPerPolygon = 6;          // DT_VERTS_PER_POLYGON

// One tile's rcConfig, field for field.
struct NavTileConfig {
    int width = 0;
    int height = 0;
    int tileSize = 0;
    int borderSize = 0;
    float cs = 0.0f;
    float ch = 0.0f;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float walkableSlopeAngle = 0.0f;
    int walkableHeight = 0;
    int walkableClimb = 0;
    int walkableRadius = 0;
    int maxEdgeLen = 0;
    float maxSimplificationError = 0.0f;
    int minRegionArea = 0;
    int mergeRegionArea = 0;
    int maxVertsPerPoly = 0;
    float detailSampleDist = 0.0f;
    float detailSampleMaxError = 0.0f;
};

struct NavBuildPlan {
    std::vector<unsigned char> areas;  // one per triangle: kNavWalkableArea or kNavNullArea
    float bmin[3] = {0, 0, 0};         // of the triangles used
    float bmax[3] = {0, 0, 0};
    NavTileConfig base;  // the settings every tile shares; no bounds or size

    // Tiled (NavSettings::tileSize > 0): a grid of tilesX x tilesZ tiles from bmin, and Detour's
    // dtNavMeshParams for it.
    bool tiled = false;
    int tilesX = 0;
    int tilesZ = 0;
    float tileWidth = 0.0f;
    int maxTiles = 0;
    int maxPolys = 0;

    NavTileConfig Solo() const;                // the whole ground as one tile
    NavTileConfig Tile(int tx, int tz) const;  // a tile with its border, tiled only
};

// False, with the reason in `error`, when the input or the settings are unusable.
bool PlanNavBuild(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                  NavBuildPlan& plan, std::string* error);

// A tile's failures, worded alike by every backend: a step of Recast's pipeline ("regions") with
// Recast's own last error, and a tile too large for Detour's 16-bit vertex indices.
enum class NavStep {
    Heightfield,
    Rasterizing,
    CompactHeightfield,
    Eroding,
    DistanceField,
    Regions,
    Contours,
    Polygons,
    Detail
};
std::string NavStepFailure(NavStep step, const std::string& recastError);
std::string NavTooManyTileVertices(int vertexCount);
inline constexpr const char* kNavPackFailure = "Detour could not pack the polygons into a tile";
inline constexpr const char* kNavNothingWalkable =
    "nothing walkable: no flat ground wide and high enough for the agent";

}  // namespace engine
