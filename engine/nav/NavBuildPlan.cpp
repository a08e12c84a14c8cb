/*
 * Checks the triangles and settings, then works out the grid, the tile limits and each triangle's
 * area that a Recast build starts from. PlanNavBuild fills a local plan and hands it over only
 * once everything has passed. Solo and Tile then derive a complete config from the shared base:
 * Solo measures its grid from the bounds, while Tile relies on the width, height and border that a
 * tiled plan has already put in the base.
 */
#include "engine/nav/NavBuildPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// As rcCalcGridSize.
void GridSize(const float* bmin, const float* bmax, float cs, int& width, int& height) {
    // Adding 0.5 before the cast rounds to the nearest cell: 10 m at 0.3 m cells is 33.3, so 33,
    // and 10.1 m is 33.7, so 34. The second size runs along z, not up.
    width = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    height = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

// Smallest number of bits whose power of two reaches v: 5 gives 3, 8 gives 3, and both 0 and 1
// give 0.
unsigned int Log2Ceil(unsigned int v) {
    unsigned int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

NavTileConfig BaseConfig(const NavSettings& s) {
    NavTileConfig c;
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes against the agent each time, so the mesh never promises more than it can do.
    // With 0.25 m cell height, 1.9 m of height becomes 8 cells (up from 7.6) and 0.4 m of climb
    // becomes 1 (down from 1.6); the radius also rounds up.
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    c.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    c.maxSimplificationError = s.edgeMaxError;
    // The region settings are side lengths in cells, while Recast takes areas: a size of 8 means
    // 64 cells.
    c.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    c.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    c.maxVertsPerPoly = kNavVertsPerPolygon;
    // The distance is in cells and becomes metres here; below 0.9 it is 0, which turns Recast's
    // detail sampling off.
    c.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    c.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    return c;
}

}  // namespace

NavTileConfig NavBuildPlan::Solo() const {
    NavTileConfig c = base;
    std::copy(bmin, bmin + 3, c.bmin);
    std::copy(bmax, bmax + 3, c.bmax);
    GridSize(c.bmin, c.bmax, c.cs, c.width, c.height);
    return c;
}

NavTileConfig NavBuildPlan::Tile(int tx, int tz) const {
    // Tiles overlap their neighbours by a border so that erosion and regions agree across seams.
    NavTileConfig c = base;
    // Both sides grow by the border. With 10 m tiles and a 1.5 m border, tile 1 covers 8.5 to 21.5
    // m from the origin, of which 10 to 20 is its own.
    const float border = static_cast<float>(c.borderSize) * c.cs;
    c.bmin[0] = bmin[0] + static_cast<float>(tx) * tileWidth - border;
    c.bmin[1] = bmin[1];
    c.bmin[2] = bmin[2] + static_cast<float>(tz) * tileWidth - border;
    c.bmax[0] = bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
    c.bmax[1] = bmax[1];
    c.bmax[2] = bmin[2] + static_cast<float>(tz + 1) * tileWidth + border;
    return c;
}

bool PlanNavBuild(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                  NavBuildPlan& plan, std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (std::string problem = settings.Validate(); !problem.empty()) return fail("bad settings: " + problem);
    if (triangles.size() % 3 != 0)
        return fail(fmt::format("{} triangle indices is not a whole number of triangles", triangles.size()));
    if (triangles.empty()) return fail("no walkable geometry");
    if (vertices.size() > static_cast<std::size_t>(INT32_MAX) ||
        triangles.size() / 3 > static_cast<std::size_t>(INT32_MAX))
        return fail("too much geometry");
    const int vertexCount = static_cast<int>(vertices.size());
    // Must run before the bounds loop, which uses these indices to read vertices unchecked.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || triangles[i] >= vertexCount)
            return fail(
                fmt::format("triangle {} refers to vertex {}, but there are {}", i / 3, triangles[i], vertexCount));

    float bmin[3] = {INFINITY, INFINITY, INFINITY};
    float bmax[3] = {-INFINITY, -INFINITY, -INFINITY};
    // Walks the indices, not the vertex list, so a vertex that no triangle uses neither stretches
    // the bounds nor fails the finite check.
    for (int index : triangles) {
        const Vec3& v = vertices[static_cast<std::size_t>(index)];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return fail(fmt::format("vertex {} is not a finite point", index));
        for (int k = 0; k < 3; ++k) {
            bmin[k] = std::min(bmin[k], v[k]);
            bmax[k] = std::max(bmax[k], v[k]);
        }
    }

    // A flat-on-edge set of triangles has no ground area, and Recast would rasterize into a zero-size grid.
    if (bmax[0] - bmin[0] < settings.cellSize || bmax[2] - bmin[2] < settings.cellSize)
        return fail("nothing walkable: the geometry has no ground area");

    NavBuildPlan p;
    std::copy(bmin, bmin + 3, p.bmin);
    std::copy(bmax, bmax + 3, p.bmax);
    p.base = BaseConfig(settings);
    if (settings.tileSize == 0) {
        const NavTileConfig solo = p.Solo();
        // The product is taken in 64 bits, since two large int sizes could overflow before the
        // comparison.
        if (static_cast<long long>(solo.width) * solo.height > 4096LL * 4096LL)
            return fail(fmt::format("the ground is {} x {} cells, too large for one tile; set a tileSize", solo.width,
                                    solo.height));
    } else {
        const int tileCells = settings.tileSize;
        p.tiled = true;
        p.tileWidth = static_cast<float>(tileCells) * p.base.cs;
        int gridW = 0, gridH = 0;
        GridSize(bmin, bmax, p.base.cs, gridW, gridH);
        // Rounds up so that a partly filled last tile counts: 130 cells in tiles of 64 make 3.
        p.tilesX = (gridW + tileCells - 1) / tileCells;
        p.tilesZ = (gridH + tileCells - 1) / tileCells;
        // Tile and polygon numbers share 22 bits, with at most 14 for tiles. A 10 x 7 grid has 70
        // tiles, so 7 bits: room for 128 tiles of 32768 polygons each. At the full 14 bits only
        // 256 polygons per tile remain.
        const unsigned int tileBits = std::min(Log2Ceil(static_cast<unsigned int>(p.tilesX * p.tilesZ)), 14u);
        if ((1 << tileBits) < p.tilesX * p.tilesZ)
            return fail(fmt::format("{} x {} tiles are too many; use a larger tileSize", p.tilesX, p.tilesZ));
        p.maxTiles = 1 << tileBits;
        p.maxPolys = 1 << (22 - tileBits);
        p.base.borderSize = p.base.walkableRadius + 3;
        p.base.tileSize = tileCells;
        // Tile only sets bounds, so the bordered size has to be in the base already: 64 cells with
        // a walkable radius of 2 give a border of 5 and a width of 74.
        p.base.width = tileCells + 2 * p.base.borderSize;
        p.base.height = p.base.width;
    }

    // Recast's own marking keeps only counter-clockwise triangles; ours takes either face.
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    p.areas.assign(static_cast<std::size_t>(triangleCount), kNavNullArea);
    const float minNormalY = std::cos(settings.agentMaxSlope * static_cast<float>(M_PI) / 180.0f);
    for (int t = 0; t < triangleCount; ++t) {
        const Vec3& a = vertices[static_cast<std::size_t>(triangles[3 * t])];
        const Vec3 n = glm::cross(vertices[static_cast<std::size_t>(triangles[3 * t + 1])] - a,
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 2])] - a);
        const float length = glm::length(n);
        // The absolute value accepts either winding, and the length test keeps a zero-area
        // triangle from dividing by zero. At a 45 degree limit the threshold is about 0.707: a 30
        // degree ramp (0.866) passes, a 60 degree one (0.5) stays null.
        if (length > 0.0f && std::abs(n.y) / length > minNormalY)
            p.areas[static_cast<std::size_t>(t)] = kNavWalkableArea;
    }
    // Every failure returns before this point, so a rejected build leaves the caller's plan as it
    // was.
    plan = std::move(p);
    return true;
}

std::string NavStepFailure(NavStep step, const std::string& recastError) {
    // Indexed by the value of NavStep, so the names must keep the enum's order and gain an entry
    // whenever it does.
    static constexpr const char* kNames[] = {"the heightfield", "rasterizing",        "the compact heightfield",
                                             "eroding",         "the distance field", "regions",
                                             "contours",        "polygons",           "the detail mesh"};
    const char* name = kNames[static_cast<int>(step)];
    return recastError.empty() ? fmt::format("Recast failed at {}", name)
                               : fmt::format("Recast failed at {}: {}", name, recastError);
}

std::string NavTooManyTileVertices(int vertexCount) {
    return fmt::format("{} vertices are too many for one tile (at most 65534); set a tileSize", vertexCount);
}

}  // namespace engine
