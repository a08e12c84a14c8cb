#include "engine/nav/recast/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Recast reads the vertex span as packed floats");

constexpr unsigned short kWalkableFlag = 1;  // Detour's default filter skips polygons with no flag

// Keeps Recast's last error so a failed build can say why.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(std::max(0, len)));
    }
};

template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

struct Geometry {
    const float* vertices;
    int vertexCount;
    const int* triangles;
    int triangleCount;
    const unsigned char* areas;
};

// The Recast config shared by every tile; per-tile bounds and sizes are filled in later.
rcConfig BaseConfig(const NavSettings& s) {
    rcConfig c{};
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    c.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    c.maxSimplificationError = s.edgeMaxError;
    c.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    c.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    c.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    c.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    c.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    return c;
}

struct TileData {
    unsigned char* data = nullptr;  // owned by Detour's allocator until a mesh takes it
    int size = 0;
};

// One tile's voxels, regions, polygons and Detour data. Returns false only on a real failure; a tile
// with nothing walkable succeeds with no data.
bool BuildTile(BuildContext& ctx, const Geometry& g, const rcConfig& cfg, const NavSettings& s, int tileX, int tileY,
               TileData& out, std::string* error) {
    auto fail = [&](const char* step) {
        if (error)
            *error = ctx.lastError.empty() ? fmt::format("Recast failed at {}", step)
                                           : fmt::format("Recast failed at {}: {}", step, ctx.lastError);
        return false;
    };
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the heightfield");
    if (!rcRasterizeTriangles(&ctx, g.vertices, g.vertexCount, g.triangles, g.areas, g.triangleCount, *solid,
                              cfg.walkableClimb))
        return fail("rasterizing");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("the compact heightfield");
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

    ContourSet contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("contours");
    if (contours->nconts == 0) return true;
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("the detail mesh");
    if (pmesh->npolys == 0) return true;
    if (pmesh->nverts >= 0xffff) {
        if (error)
            *error = fmt::format("{} vertices are too many for one tile (at most 65534); set a tileSize",
                                 pmesh->nverts);
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tileX;
    p.tileY = tileY;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        if (error) *error = "Detour could not pack the polygons into a tile";
        return false;
    }
    return true;
}

unsigned int Log2Ceil(unsigned int v) {
    unsigned int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

}  // namespace

NavMeshPtr BuildNavMesh(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                        std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return NavMeshPtr();
    };
    if (std::string problem = settings.Validate(); !problem.empty()) return fail("bad settings: " + problem);
    if (triangles.size() % 3 != 0)
        return fail(fmt::format("{} triangle indices is not a whole number of triangles", triangles.size()));
    if (triangles.empty()) return fail("no walkable geometry");
    if (vertices.size() > static_cast<std::size_t>(INT32_MAX) ||
        triangles.size() / 3 > static_cast<std::size_t>(INT32_MAX))
        return fail("too much geometry");
    const int vertexCount = static_cast<int>(vertices.size());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || triangles[i] >= vertexCount)
            return fail(
                fmt::format("triangle {} refers to vertex {}, but there are {}", i / 3, triangles[i], vertexCount));

    float bmin[3] = {INFINITY, INFINITY, INFINITY};
    float bmax[3] = {-INFINITY, -INFINITY, -INFINITY};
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

    // Recast's own marking keeps only counter-clockwise triangles; ours takes either face.
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), RC_NULL_AREA);
    const float minNormalY = std::cos(settings.agentMaxSlope * static_cast<float>(M_PI) / 180.0f);
    for (int t = 0; t < triangleCount; ++t) {
        const Vec3& a = vertices[static_cast<std::size_t>(triangles[3 * t])];
        const Vec3 n = glm::cross(vertices[static_cast<std::size_t>(triangles[3 * t + 1])] - a,
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 2])] - a);
        const float length = glm::length(n);
        if (length > 0.0f && std::abs(n.y) / length > minNormalY) areas[static_cast<std::size_t>(t)] = RC_WALKABLE_AREA;
    }
    const Geometry geometry{&vertices.data()->x, vertexCount, triangles.data(), triangleCount, areas.data()};

    BuildContext ctx;
    rcConfig base = BaseConfig(settings);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) return fail("out of memory");

    if (settings.tileSize == 0) {
        rcConfig cfg = base;
        rcVcopy(cfg.bmin, bmin);
        rcVcopy(cfg.bmax, bmax);
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        if (static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL)
            return fail(fmt::format("the ground is {} x {} cells, too large for one tile; set a tileSize", cfg.width,
                                    cfg.height));
        TileData tile;
        if (!BuildTile(ctx, geometry, cfg, settings, 0, 0, tile, error)) return nullptr;
        if (!tile.data) return fail("nothing walkable: no flat ground wide and high enough for the agent");
        if (dtStatusFailed(mesh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
            dtFree(tile.data);
            return fail("Detour could not load the tile");
        }
        return mesh;
    }

    // Tiles overlap their neighbours by a border so that erosion and regions agree across seams.
    const int tileCells = settings.tileSize;
    const float tileWidth = static_cast<float>(tileCells) * base.cs;
    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, base.cs, &gridW, &gridH);
    const int tilesX = (gridW + tileCells - 1) / tileCells;
    const int tilesZ = (gridH + tileCells - 1) / tileCells;
    const unsigned int tileBits = std::min(Log2Ceil(static_cast<unsigned int>(tilesX * tilesZ)), 14u);
    if ((1 << tileBits) < tilesX * tilesZ)
        return fail(fmt::format("{} x {} tiles are too many; use a larger tileSize", tilesX, tilesZ));
    dtNavMeshParams params{};
    rcVcopy(params.orig, bmin);
    params.tileWidth = tileWidth;
    params.tileHeight = tileWidth;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    if (dtStatusFailed(mesh->init(&params))) return fail("Detour could not set up the tiled mesh");

    rcConfig cfg = base;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.tileSize = tileCells;
    cfg.width = tileCells + 2 * cfg.borderSize;
    cfg.height = cfg.width;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    bool any = false;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            cfg.bmin[0] = bmin[0] + static_cast<float>(tx) * tileWidth - border;
            cfg.bmin[1] = bmin[1];
            cfg.bmin[2] = bmin[2] + static_cast<float>(tz) * tileWidth - border;
            cfg.bmax[0] = bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
            cfg.bmax[1] = bmax[1];
            cfg.bmax[2] = bmin[2] + static_cast<float>(tz + 1) * tileWidth + border;
            TileData tile;
            if (!BuildTile(ctx, geometry, cfg, settings, tx, tz, tile, error)) return nullptr;
            if (!tile.data) continue;
            if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(tile.data);
                return fail(fmt::format("Detour could not add tile ({}, {})", tx, tz));
            }
            any = true;
        }
    if (!any) return fail("nothing walkable: no flat ground wide and high enough for the agent");
    return mesh;
}

}  // namespace engine
