/*
 * Turns triangles into a Detour navigation mesh with a query over it, then frees everything, so a
 * timed call covers allocation, building and teardown. The data passes through a solid
 * heightfield, a compact heightfield, contours, a polygon mesh and a detail mesh. Each stage reads
 * earlier ones, which fixes the order of the calls. Unique pointers own these stages, while the
 * Detour objects are released by hand at the end.
 */
#pragma once
// Recast's standard solo pipeline, called directly: the yardstick our navigation builds are timed against.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavSettings.h"

namespace bench {

template <class T, void (*Free)(T*)>
struct Freer {
    // The free function is a template argument, so the deleter carries no state.
    void operator()(T* p) const { Free(p); }
};

// Recast's standard solo pipeline with the same parameters as our defaults, ending in a mesh and a query.
inline void RawRecastBuild(std::span<const engine::Vec3> vertices, std::span<const int> triangles,
                           const engine::NavSettings& s) {
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the voxel agent is never smaller or a
    // better climber than asked. With cells 0.25 high, a height of 1.9 gives 8 and a climb of 0.4
    // gives 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Region sizes are sides of a square in cells, but Recast wants areas: 8 becomes 64.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    // Reads the vertices as one run of floats, which needs Vec3 to be exactly x, y, z without
    // padding.
    const float* verts = &vertices.data()->x;
    const int nverts = static_cast<int>(vertices.size());
    const int ntris = static_cast<int>(triangles.size() / 3);
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>> solid(rcAllocHeightfield());
    rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    // Zero is Recast's unwalkable area; the next call marks only triangles within the slope limit.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, triangles.data(), ntris, areas.data());
    rcRasterizeTriangles(&ctx, verts, nverts, triangles.data(), areas.data(), ntris, *solid, cfg.walkableClimb);
    // The filters change which spans are walkable, so they must precede the compact heightfield,
    // which keeps only walkable ones.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>> chf(
        rcAllocCompactHeightfield());
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
    solid.reset();
    // Erosion comes before the regions so that the finished mesh bounds where the agent's centre
    // may go.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>> cset(rcAllocContourSet());
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>> pmesh(rcAllocPolyMesh());
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>> dmesh(rcAllocPolyMeshDetail());
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    // Recast leaves the flags at zero, and Detour's default filter rejects a polygon with no flag
    // set.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;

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
    // World units here, unlike the voxel counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtCreateNavMeshData(&p, &data, &size);
    dtNavMesh* mesh = dtAllocNavMesh();
    // The flag hands data to the mesh, so dtFreeNavMesh releases it too.
    mesh->init(data, size, DT_TILE_FREE_DATA);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 2048);
    benchmark::DoNotOptimize(query);
    // The query points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

}  // namespace bench
