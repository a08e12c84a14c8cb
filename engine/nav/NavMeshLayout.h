#pragma once
// Detour's tile data as dtCreateNavMeshData lays it out (DT_NAVMESH_VERSION 7, 32-bit polygon
// references), for checking a tile read from disk without Detour's headers: the web build has
// none. The native backend checks every struct here against Detour's own.
#include <cstddef>
#include <cstdint>

namespace engine::navlayout {

inline constexpr int kTileMagic = 'D' << 24 | 'N' << 16 | 'A' << 8 | 'V';  // DT_NAVMESH_MAGIC
inline constexpr int kTileVersion = 7;                                     // DT_NAVMESH_VERSION
inline constexpr int kVertsPerPoly = 6;                                    // DT_VERTS_PER_POLYGON
inline constexpr std::uint16_t kExternalLink = 0x8000;                     // DT_EXT_LINK

struct MeshHeader {  // dtMeshHeader
    int magic, version, x, y, layer;
    unsigned int userId;
    int polyCount, vertCount, maxLinkCount, detailMeshCount, detailVertCount, detailTriCount, bvNodeCount,
        offMeshConCount, offMeshBase;
    float walkableHeight, walkableRadius, walkableClimb;
    float bmin[3], bmax[3];
    float bvQuantFactor;
};
struct Poly {  // dtPoly
    unsigned int firstLink;
    std::uint16_t verts[kVertsPerPoly];
    std::uint16_t neis[kVertsPerPoly];
    std::uint16_t flags;
    unsigned char vertCount;
    unsigned char areaAndType;
};
struct Link {  // dtLink
    std::uint32_t ref;
    unsigned int next;
    unsigned char edge, side, bmin, bmax;
};
struct PolyDetail {  // dtPolyDetail
    unsigned int vertBase, triBase;
    unsigned char vertCount, triCount;
};
struct BVNode {  // dtBVNode
    std::uint16_t bmin[3], bmax[3];
    int i;
};
struct OffMeshConnection {  // dtOffMeshConnection
    float pos[6];
    float rad;
    std::uint16_t poly;
    unsigned char flags, side;
    unsigned int userId;
};
static_assert(sizeof(MeshHeader) == 100 && sizeof(Poly) == 32 && sizeof(Link) == 12 && sizeof(PolyDetail) == 12 &&
              sizeof(BVNode) == 16 && sizeof(OffMeshConnection) == 36);

// Where each part of a tile starts, and the whole size, from its header's counts (as Detour's
// addTile and dtCreateNavMeshData compute them).
// In 64 bits: a damaged header's counts overflow a 32-bit size (the web build's).
struct TileSizes {
    std::uint64_t polys, detailMeshes, detailTris, bvTree, offMeshCons, total;
};

constexpr std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// The header's counts must not be negative.
inline TileSizes SizesOf(const MeshHeader& h) {
    auto n = [](int count) { return static_cast<std::uint64_t>(count); };
    TileSizes s{};
    std::uint64_t at = Align4(sizeof(MeshHeader));
    at += Align4(sizeof(float) * 3 * n(h.vertCount));
    s.polys = at;
    at += Align4(sizeof(Poly) * n(h.polyCount));
    at += Align4(sizeof(Link) * n(h.maxLinkCount));
    s.detailMeshes = at;
    at += Align4(sizeof(PolyDetail) * n(h.detailMeshCount));
    at += Align4(sizeof(float) * 3 * n(h.detailVertCount));
    s.detailTris = at;
    at += Align4(4 * n(h.detailTriCount));
    s.bvTree = at;
    at += Align4(sizeof(BVNode) * n(h.bvNodeCount));
    s.offMeshCons = at;
    at += Align4(sizeof(OffMeshConnection) * n(h.offMeshConCount));
    s.total = at;
    return s;
}

}  // namespace engine::navlayout
