/*
 * Turns world-space triangles into a Detour mesh, and moves finished meshes in and out of tile
 * sets. BuildNavMesh takes sizes and triangle areas from a plan, runs BuildTile once or once per
 * grid cell, and hands each packed tile to the mesh; LoadNavMesh feeds stored tiles in by the same
 * route. Tile bytes come from Detour's allocator and belong to the caller until init or addTile
 * succeeds, after which the mesh frees them. Failures come back as a null mesh, with the reason
 * written if the caller passed a string.
 */
#include "engine/nav/recast/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/nav/NavBuildPlan.h"
#include "engine/nav/NavMeshLayout.h"

namespace engine {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

// BuildNavMesh passes the address of the first x as a float array, so padding inside Vec3 would
// shift each vertex after the first.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Recast reads the vertex span as packed floats");
static_assert(kNavNullArea == RC_NULL_AREA && kNavWalkableArea == RC_WALKABLE_AREA);
// dtCreateNavMeshData refuses polygons with more corners than this, so the two limits must move
// together.
static_assert(kNavVertsPerPolygon == DT_VERTS_PER_POLYGON);
// The mesh files' checks read Detour's tile data through copies of its structs.
static_assert(navlayout::kTileMagic == DT_NAVMESH_MAGIC && navlayout::kTileVersion == DT_NAVMESH_VERSION &&
              navlayout::kVertsPerPoly == DT_VERTS_PER_POLYGON && navlayout::kExternalLink == DT_EXT_LINK);
static_assert(sizeof(navlayout::MeshHeader) == sizeof(dtMeshHeader) && sizeof(navlayout::Poly) == sizeof(dtPoly) &&
              sizeof(navlayout::Link) == sizeof(dtLink) && sizeof(navlayout::PolyDetail) == sizeof(dtPolyDetail) &&
              sizeof(navlayout::BVNode) == sizeof(dtBVNode) &&
              sizeof(navlayout::OffMeshConnection) == sizeof(dtOffMeshConnection));
// Equal sizes alone would miss two swapped fields of the same width; the offsets catch fields that
// have shifted inside a struct.
static_assert(offsetof(navlayout::MeshHeader, offMeshBase) == offsetof(dtMeshHeader, offMeshBase) &&
              offsetof(navlayout::MeshHeader, bvQuantFactor) == offsetof(dtMeshHeader, bvQuantFactor) &&
              offsetof(navlayout::Poly, vertCount) == offsetof(dtPoly, vertCount) &&
              offsetof(navlayout::PolyDetail, triCount) == offsetof(dtPolyDetail, triCount) &&
              offsetof(navlayout::OffMeshConnection, poly) == offsetof(dtOffMeshConnection, poly));
static_assert(sizeof(NavMeshParams) == sizeof(dtNavMeshParams) &&
              offsetof(NavMeshParams, maxPolys) == offsetof(dtNavMeshParams, maxPolys));
// ExportNavMesh narrows each reference to 32 bits. A Detour built with 64-bit references would
// lose its upper bits there.
static_assert(sizeof(dtTileRef) == 4, "mesh files hold 32-bit tile references, as the web module's do");

// Keeps Recast's last error so a failed build can say why.
class BuildContext final : public rcContext {
public:
    // The base constructor switches on both logging and timing. Logging must stay on, or doLog is
    // not called and lastError stays empty.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A negative length would become a huge size in the unsigned cast, so it is clamped to
        // zero. A later error replaces an earlier one.
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(std::max(0, len)));
    }
};

// The free function is a template argument, so the deleter has no state, and early returns in
// BuildTile release whatever has been allocated so far.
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

// Borrowed views of the caller's spans and the plan's areas; all of them must outlive the tile
// builds.
struct Geometry {
    const float* vertices;
    int vertexCount;
    // Three vertex indices per triangle.
    const int* triangles;
    int triangleCount;
    // One area per triangle, so walkability is already settled when rasterizing starts.
    const unsigned char* areas;
};

// Copies values without converting units: cs and ch are world units, while walkableHeight,
// walkableClimb and walkableRadius are counted in cells. With a ch of 0.2, a walkableHeight of 10
// means 2 units.
rcConfig ToRecast(const NavTileConfig& t) {
    rcConfig c{};
    c.width = t.width;
    c.height = t.height;
    c.tileSize = t.tileSize;
    c.borderSize = t.borderSize;
    c.cs = t.cs;
    c.ch = t.ch;
    rcVcopy(c.bmin, t.bmin);
    rcVcopy(c.bmax, t.bmax);
    c.walkableSlopeAngle = t.walkableSlopeAngle;
    c.walkableHeight = t.walkableHeight;
    c.walkableClimb = t.walkableClimb;
    c.walkableRadius = t.walkableRadius;
    c.maxEdgeLen = t.maxEdgeLen;
    c.maxSimplificationError = t.maxSimplificationError;
    c.minRegionArea = t.minRegionArea;
    c.mergeRegionArea = t.mergeRegionArea;
    c.maxVertsPerPoly = t.maxVertsPerPoly;
    c.detailSampleDist = t.detailSampleDist;
    c.detailSampleMaxError = t.detailSampleMaxError;
    return c;
}

struct TileData {
    // Still null after a successful BuildTile when the tile has nothing to walk on, so callers
    // test it before handing it on.
    unsigned char* data = nullptr;  // owned by Detour's allocator until a mesh takes it
    int size = 0;
};

// One tile's voxels, regions, polygons and Detour data. Returns false only on a real failure; a tile
// with nothing walkable succeeds with no data.
bool BuildTile(BuildContext& ctx, const Geometry& g, const rcConfig& cfg, const NavSettings& s, int tileX, int tileY,
               TileData& out, std::string* error) {
    auto fail = [&](NavStep step) {
        if (error) *error = NavStepFailure(step, ctx.lastError);
        return false;
    };
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(NavStep::Heightfield);
    // The climb is also the merge limit for overlapping spans: with a climb of 4 cells, tops at 10
    // and 12 merge and keep the walkable area if either has it.
    if (!rcRasterizeTriangles(&ctx, g.vertices, g.vertexCount, g.triangles, g.areas, g.triangleCount, *solid,
                              cfg.walkableClimb))
        return fail(NavStep::Rasterizing);
    // The order matters. This filter makes low obstacles walkable when they can be stepped onto,
    // and the ledge filter must run afterwards so that it can still reject those beside a drop.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail(NavStep::CompactHeightfield);
    // The compact field holds what the later stages need, so the voxel spans are freed before more
    // memory is taken.
    solid.reset();
    // Pulls the walkable area back from walls and edges by the agent's radius, so an agent's
    // centre can follow the mesh border without its body crossing the wall. It must precede the
    // regions, which are cut from what remains.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail(NavStep::Eroding);
    // rcBuildRegions grows its regions from these distances, so they have to exist first.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail(NavStep::DistanceField);
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail(NavStep::Regions);

    ContourSet contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail(NavStep::Contours);
    // Success with out.data still null: an empty tile is not an error.
    if (contours->nconts == 0) return true;
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail(NavStep::Polygons);
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail(NavStep::Detail);
    if (pmesh->npolys == 0) return true;
    // Polygons store vertex indices in 16 bits and 0xffff marks an unused corner, so 65534
    // vertices is the most a tile may have.
    if (pmesh->nverts >= 0xffff) {
        if (error) *error = NavTooManyTileVertices(pmesh->nverts);
        return false;
    }
    // rcBuildPolyMesh leaves the flags at zero, and Detour's default filter passes a polygon only
    // if it shares a flag bit with it. Without this loop queries would find nothing.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == kNavWalkableArea ? kNavWalkableFlag : 0;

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
    // Detour wants these three in world units, so they come from the settings and not from cfg,
    // which counts cells.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tileX;
    p.tileY = tileY;
    // The polygon mesh's bounds have the border already taken off, unlike cfg's. With a border of
    // 5 cells of 0.3, they start 1.5 units further in on x and z.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    // The tree lets box queries such as findNearestPoly skip most of a tile instead of testing
    // each polygon.
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        if (error) *error = kNavPackFailure;
        return false;
    }
    return true;
}

}  // namespace

// A failure in one tile abandons the whole build, and the owning pointer then frees the mesh with
// the tiles already added.
NavMeshPtr BuildNavMesh(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                        std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return NavMeshPtr();
    };
    NavBuildPlan plan;
    if (!PlanNavBuild(vertices, triangles, settings, plan, error)) return nullptr;
    // The areas point into plan, which therefore has to stay alive and unchanged until the last
    // BuildTile returns.
    const Geometry geometry{&vertices.data()->x, static_cast<int>(vertices.size()), triangles.data(),
                            static_cast<int>(triangles.size() / 3), plan.areas.data()};

    BuildContext ctx;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) return fail("out of memory");

    if (!plan.tiled) {
        TileData tile;
        if (!BuildTile(ctx, geometry, ToRecast(plan.Solo()), settings, 0, 0, tile, error)) return nullptr;
        if (!tile.data) return fail(kNavNothingWalkable);
        // This form of init reads the mesh's origin and limits from the tile's own header. Detour
        // takes the bytes only on success, so a failure frees them here.
        if (dtStatusFailed(mesh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
            dtFree(tile.data);
            return fail("Detour could not load the tile");
        }
        return mesh;
    }

    dtNavMeshParams params{};
    rcVcopy(params.orig, plan.bmin);
    // Detour finds a point's tile by dividing its offset from orig by these sizes: with a width of
    // 32, a point 70 along x and 40 along z lies in tile (2, 1). Its tileHeight is the extent
    // along z, hence the same value for square tiles.
    params.tileWidth = plan.tileWidth;
    params.tileHeight = plan.tileWidth;
    params.maxTiles = plan.maxTiles;
    params.maxPolys = plan.maxPolys;
    if (dtStatusFailed(mesh->init(&params))) return fail("Detour could not set up the tiled mesh");

    bool any = false;
    for (int tz = 0; tz < plan.tilesZ; ++tz)
        for (int tx = 0; tx < plan.tilesX; ++tx) {
            TileData tile;
            if (!BuildTile(ctx, geometry, ToRecast(plan.Tile(tx, tz)), settings, tx, tz, tile, error)) return nullptr;
            // An empty tile leaves a gap in the grid; the build fails only if all of them are
            // empty.
            if (!tile.data) continue;
            if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(tile.data);
                return fail(fmt::format("Detour could not add tile ({}, {})", tx, tz));
            }
            any = true;
        }
    if (!any) return fail(kNavNothingWalkable);
    return mesh;
}

// The parameters must be set before any tile is added, since they size the tile table and decide
// how references are split into bits.
NavMeshPtr LoadNavMesh(const NavTileSet& set, std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return NavMeshPtr();
    };
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) return fail("out of memory");
    dtNavMeshParams params{};
    std::copy(set.params.origin, set.params.origin + 3, params.orig);
    params.tileWidth = set.params.tileWidth;
    params.tileHeight = set.params.tileHeight;
    params.maxTiles = set.params.maxTiles;
    params.maxPolys = set.params.maxPolys;
    if (dtStatusFailed(mesh->init(&params))) return fail("Detour refused the mesh's parameters");
    for (std::size_t i = 0; i < set.tiles.size(); ++i) {
        const NavTileBytes& tile = set.tiles[i];
        const int size = static_cast<int>(tile.data.size());
        // The mesh will release its tiles with dtFree and writes links into them, so it needs its
        // own copy from Detour's allocator and not the set's bytes.
        auto* data = static_cast<unsigned char*>(dtAlloc(tile.data.size(), DT_ALLOC_PERM));
        if (!data) return fail("out of memory");
        std::memcpy(data, tile.data.data(), tile.data.size());
        // Passing the stored reference puts the tile back in its old slot with its old salt, so
        // polygon references match those of the exported mesh. Detour refuses it if that slot is
        // taken or out of range.
        if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, tile.ref, nullptr))) {
            dtFree(data);
            return fail(fmt::format("Detour refused tile {}", i));
        }
    }
    return mesh;
}

// Works for single-tile meshes too, because Detour fills in their parameters from the tile header
// when they are set up.
std::string ExportNavMesh(const dtNavMesh& mesh) {
    NavTileSet set;
    const dtNavMeshParams* params = mesh.getParams();
    std::copy(params->orig, params->orig + 3, set.params.origin);
    set.params.tileWidth = params->tileWidth;
    set.params.tileHeight = params->tileHeight;
    set.params.maxTiles = params->maxTiles;
    set.params.maxPolys = params->maxPolys;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The loop visits slots, not tiles; a slot without a header is empty.
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        set.tiles.push_back({static_cast<std::uint32_t>(mesh.getTileRef(tile)),
                             {tile->data, static_cast<std::size_t>(tile->dataSize)}});
    }
    return WriteNavTileSet(set);
}

}  // namespace engine
