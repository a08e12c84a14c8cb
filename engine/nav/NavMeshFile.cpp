/*
 * Writes and reads navigation mesh files, which wrap a tile set in an outer header holding a
 * format version, a key for the build input and a hash of the tile set. On the way out, the bytes
 * of WriteNavTileSet or a backend's export pass through WriteNavMeshFile. On the way in,
 * ReadNavMeshFile tests the outer header, hash and key, then ReadNavTileSet walks the tiles and
 * CheckTile tests each one. Tiles are views, not copies, so the input bytes must outlive the set.
 */
#include "engine/nav/NavMeshFile.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/StateHash.h"
#include "engine/nav/NavMeshLayout.h"

namespace engine {
namespace {

// Detour's tile data and the tile set are in the machine's byte order; every target we build for
// is little-endian, so the files move between them unchanged.
static_assert(std::endian::native == std::endian::little, "navigation mesh files are little-endian");

// The magic fills bytes 0 to 7; version follows at 8, size at 12, key at 16, hash at 24 and the
// tile set at 32. ReadNavMeshFile uses these offsets as plain numbers, so a change here or in
// WriteNavMeshFile must be made there too.
constexpr char kFileMagic[8] = {'H', 'O', 'R', 'D', 'E', 'N', 'A', 'V'};
// magic, version, tile-set size, key, tile-set hash
constexpr std::size_t kFileHeaderSize = 8 + 4 + 4 + 8 + 8;

// Stored low byte first, so the file shows the letters as "TESM".
constexpr std::int32_t kSetMagic = 'M' << 24 | 'S' << 16 | 'E' << 8 | 'T';
constexpr std::int32_t kSetVersion = 1;
// 12 + 28 = 40 bytes: magic, version and tile count, then the parameters at offset 12.
constexpr std::size_t kSetHeaderSize = 3 * 4 + sizeof(NavMeshParams);
constexpr std::size_t kTileHeaderSize = 4 + 4;  // ref, size
static_assert(sizeof(NavMeshParams) == 28);

// Reads what was checked to be there.
template <class T>
T At(std::span<const unsigned char> bytes, std::uint64_t offset) {
    // Copied rather than cast, because an offset into the file need not be aligned for T. The
    // caller has to prove that offset + sizeof(T) lies inside the bytes.
    T value;
    std::memcpy(&value, bytes.data() + static_cast<std::size_t>(offset), sizeof value);
    return value;
}

// T's size fixes the field's width on disk, which is why callers cast sizes to a 32-bit type
// first. T must be trivially copyable and without padding.
template <class T>
void Append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writer and reader both call this. If its result ever changes, older files read as corrupt unless
// kNavMeshFileVersion is raised too, since the version is compared first.
std::uint64_t HashBytes(std::span<const unsigned char> bytes) {
    StateHasher h;
    h.Add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return h.Value();
}

// A tile's data against its own header: every count and index inside the bytes it has.
bool CheckTile(std::span<const unsigned char> data, int maxPolys, std::string& problem) {
    using namespace navlayout;
    if (data.size() < sizeof(MeshHeader)) {
        problem = fmt::format("{} bytes are too few for a tile header", data.size());
        return false;
    }
    const auto h = At<MeshHeader>(data, 0);
    if (h.magic != kTileMagic || h.version != kTileVersion) {
        problem = fmt::format("not a Detour tile (magic {:#x}, version {})", static_cast<unsigned>(h.magic), h.version);
        return false;
    }
    // Negative counts must go before SizesOf, which casts them to unsigned. Vertices are indexed
    // with 16 bits, hence the 0xffff limit. Each polygon except the off-mesh ones has a detail
    // mesh: 10 polygons with 2 off-mesh connections need exactly 8. That also keeps every detail
    // mesh index a valid polygon index.
    if (h.polyCount < 0 || h.vertCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0 || h.offMeshBase < 0 ||
        h.offMeshBase > h.polyCount || h.polyCount > maxPolys || h.vertCount > 0xffff ||
        h.detailMeshCount != h.polyCount - h.offMeshConCount) {
        problem = "the tile's counts do not agree";
        return false;
    }
    // Detour steps to neighbouring tiles by x and y; far out they would overflow.
    constexpr long long kFarthestTile = 1 << 20;
    // Widened first, because the absolute value of the smallest int does not fit in an int.
    auto far = [](int v) { return std::llabs(static_cast<long long>(v)) > kFarthestTile; };
    if (far(h.x) || far(h.y) || far(h.layer)) {
        problem = fmt::format("the tile lies at ({}, {}, {}), out of reach", h.x, h.y, h.layer);
        return false;
    }
    // From here on the offsets in `sizes` are known to lie inside the data, which the reads below
    // rely on. For 4 vertices, 1 polygon, 4 links, 1 detail mesh and 2 detail triangles: polygons
    // start at 148, detail meshes at 228, detail triangles at 240, and the total is 248.
    const TileSizes sizes = SizesOf(h);
    if (sizes.total != std::uint64_t{data.size()}) {
        problem = fmt::format("the tile holds {} bytes where its counts need {}", data.size(), sizes.total);
        return false;
    }
    auto allFinite = [&](std::uint64_t offset, std::uint64_t count) {
        for (std::uint64_t k = 0; k < count; ++k)
            if (!std::isfinite(At<float>(data, offset + 4 * k))) return false;
        return true;
    };
    const float headerFloats[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1],
                                  h.bmin[2],        h.bmax[0],        h.bmax[1],       h.bmax[2], h.bvQuantFactor};
    bool sound = true;
    for (float f : headerFloats) sound &= std::isfinite(f);
    // SizesOf gives no offset for the two vertex arrays, so they are worked out here: the tile's
    // vertices follow the header, the detail vertices follow the detail meshes. Both must stay in
    // step with SizesOf.
    if (!sound || !allFinite(Align4(sizeof(MeshHeader)), 3 * std::uint64_t(h.vertCount)) ||
        !allFinite(sizes.detailMeshes + Align4(sizeof(PolyDetail) * std::uint64_t(h.detailMeshCount)),
                   3 * std::uint64_t(h.detailVertCount))) {
        problem = "the tile holds a number that is not finite";
        return false;
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const auto p = At<Poly>(data, sizes.polys + static_cast<std::uint64_t>(i) * sizeof(Poly));
        // Must come before the corner loop, which indexes arrays of kVertsPerPoly entries by this
        // count.
        if (p.vertCount < 1 || p.vertCount > kVertsPerPoly) {
            problem = fmt::format("polygon {} has {} corners", i, p.vertCount);
            return false;
        }
        for (int k = 0; k < p.vertCount; ++k) {
            // Neighbours inside the tile are stored as index + 1, with 0 for none, so with 5
            // polygons the value 5 is valid and 6 is not. With kExternalLink set, the rest is no
            // polygon index and is not compared.
            const bool external = (p.neis[k] & kExternalLink) != 0;
            if (p.verts[k] >= h.vertCount || (!external && p.neis[k] > h.polyCount)) {
                problem = fmt::format("polygon {} refers past the tile", i);
                return false;
            }
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        const auto d = At<PolyDetail>(data, sizes.detailMeshes + static_cast<std::uint64_t>(i) * sizeof(PolyDetail));
        const auto p = At<Poly>(data, sizes.polys + static_cast<std::uint64_t>(i) * sizeof(Poly));
        // Summed in 64 bits: in 32 bits a base of 0xffffffff plus 2 would wrap to 1 and pass.
        if (std::uint64_t{d.vertBase} + d.vertCount > static_cast<std::uint64_t>(h.detailVertCount) ||
            std::uint64_t{d.triBase} + d.triCount > static_cast<std::uint64_t>(h.detailTriCount)) {
            problem = fmt::format("the height detail of polygon {} lies past the tile", i);
            return false;
        }
        // A detail triangle takes 4 bytes, the first three being corner indices. Indices below
        // p.vertCount mean the polygon's own corners, those above its detail vertices: 4 corners
        // and 2 detail vertices allow 0 to 5.
        for (unsigned t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (data[static_cast<std::size_t>(sizes.detailTris + (std::uint64_t{d.triBase} + t) * 4) +
                         static_cast<std::size_t>(k)] >= p.vertCount + d.vertCount) {
                    problem = fmt::format("a detail triangle of polygon {} refers past its corners", i);
                    return false;
                }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto node = At<BVNode>(data, sizes.bvTree + static_cast<std::uint64_t>(i) * sizeof(BVNode));
        // A leaf names its polygon; an inner node the count of nodes it spans, negated.
        if ((node.i >= 0 && node.i >= h.polyCount) ||
            (node.i < 0 && i - static_cast<long long>(node.i) > h.bvNodeCount)) {
            problem = "the tile's bounding tree refers past it";
            return false;
        }
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        const auto c = At<OffMeshConnection>(
            data, sizes.offMeshCons + static_cast<std::uint64_t>(i) * sizeof(OffMeshConnection));
        if (c.poly >= h.polyCount) {
            problem = "an off-mesh link refers past the tile";
            return false;
        }
    }
    return true;
}

}  // namespace

// Hashes all the input a mesh depends on. A new member of NavSettings must be added here, or files
// built with another value of it would still match. The crowd's maxAgents and maxAgentRadius count
// too, so changing them makes stored meshes stale.
std::uint64_t NavMeshKey(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                         std::string_view salt) {
    StateHasher h;
    h.Add(std::uint64_t{kNavMeshFileVersion});
    for (float v :
         {settings.agentRadius, settings.agentHeight, settings.agentMaxClimb, settings.agentMaxSlope, settings.cellSize,
          settings.cellHeight, settings.regionMinSize, settings.regionMergeSize, settings.edgeMaxLength,
          settings.edgeMaxError, settings.detailSampleDistance, settings.detailSampleMaxError, settings.maxAgentRadius})
        h.Add(v);
    h.Add(settings.tileSize);
    h.Add(settings.maxAgents);
    // The counts go in ahead of the bytes, so where one array ends is part of the key. They are
    // widened to 64 bits so that 32-bit and 64-bit builds agree.
    h.Add(std::uint64_t{vertices.size()});
    h.Add(std::string_view(reinterpret_cast<const char*>(vertices.data()), vertices.size_bytes()));
    h.Add(std::uint64_t{triangles.size()});
    h.Add(std::string_view(reinterpret_cast<const char*>(triangles.data()), triangles.size_bytes()));
    h.Add(salt);
    return h.Value();
}

// The order written here is the one ReadNavTileSet expects. A single tile of 248 bytes gives 40 +
// 8 + 248 = 296 bytes. Nothing is checked: an empty set is written, but the reader refuses it.
std::string WriteNavTileSet(const NavTileSet& set) {
    std::string out;
    Append(out, kSetMagic);
    Append(out, kSetVersion);
    Append(out, static_cast<std::int32_t>(set.tiles.size()));
    Append(out, set.params);
    for (const NavTileBytes& tile : set.tiles) {
        Append(out, tile.ref);
        Append(out, static_cast<std::int32_t>(tile.data.size()));
        out.append(reinterpret_cast<const char*>(tile.data.data()), tile.data.size());
    }
    return out;
}

// The hash covers the tile set alone, not the header around it.
std::string WriteNavMeshFile(std::uint64_t key, std::string_view tileSet) {
    std::string out(kFileMagic, sizeof kFileMagic);
    Append(out, kNavMeshFileVersion);
    Append(out, static_cast<std::uint32_t>(tileSet.size()));
    Append(out, key);
    Append(out, HashBytes({reinterpret_cast<const unsigned char*>(tileSet.data()), tileSet.size()}));
    out.append(tileSet);
    return out;
}

bool ReadNavTileSet(std::span<const unsigned char> bytes, NavTileSet& set, std::string& problem) {
    if (bytes.size() < kSetHeaderSize || At<std::int32_t>(bytes, 0) != kSetMagic) {
        problem = "not a navigation tile set";
        return false;
    }
    if (At<std::int32_t>(bytes, 4) != kSetVersion) {
        problem = fmt::format("tile set version {}, not {}", At<std::int32_t>(bytes, 4), kSetVersion);
        return false;
    }
    // Filled apart from `set`, which stays as it was on any failure.
    NavTileSet read;
    const auto tileCount = At<std::int32_t>(bytes, 8);
    read.params = At<NavMeshParams>(bytes, 12);
    const NavMeshParams& p = read.params;
    // As many tiles as a build makes at most (NavBuildPlan: 2^14), and tiles of a size Detour can
    // divide positions by: Detour reserves room for every tile the parameters name.
    const bool finite = std::isfinite(p.origin[0]) && std::isfinite(p.origin[1]) && std::isfinite(p.origin[2]);
    // NaN fails both comparisons, so it is refused without a test of its own.
    auto sensibleWidth = [](float w) { return w >= 0.01f && w <= 1.0e6f; };
    if (!finite || !sensibleWidth(p.tileWidth) || !sensibleWidth(p.tileHeight) || p.maxTiles < 1 ||
        p.maxTiles > (1 << 14) || p.maxPolys < 1 || p.maxPolys > (1 << 22)) {
        problem = "the mesh's parameters are out of range";
        return false;
    }
    if (tileCount < 1 || tileCount > p.maxTiles) {
        problem = fmt::format("{} tiles where the mesh takes 1 to {}", tileCount, p.maxTiles);
        return false;
    }
    // `at` never passes bytes.size(), so the unsigned subtractions in the loop cannot wrap.
    std::size_t at = kSetHeaderSize;
    for (int i = 0; i < tileCount; ++i) {
        if (bytes.size() - at < kTileHeaderSize) {
            problem = fmt::format("the file ends inside tile {} of {}", i, tileCount);
            return false;
        }
        NavTileBytes tile;
        tile.ref = At<std::uint32_t>(bytes, at);
        const auto size = At<std::int32_t>(bytes, at + 4);
        at += kTileHeaderSize;
        // The sign is tested before the cast, and the size is compared with what is left instead
        // of being added to `at`, which could overflow.
        if (size <= 0 || static_cast<std::size_t>(size) > bytes.size() - at) {
            problem = fmt::format("tile {} claims {} bytes where {} are left", i, size, bytes.size() - at);
            return false;
        }
        tile.data = bytes.subspan(at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        if (!CheckTile(tile.data, p.maxPolys, problem)) {
            problem = fmt::format("tile {}: {}", i, problem);
            return false;
        }
        read.tiles.push_back(tile);
    }
    if (at != bytes.size()) {
        problem = fmt::format("{} bytes follow the last tile", bytes.size() - at);
        return false;
    }
    set = std::move(read);
    return true;
}

NavFileRead ReadNavMeshFile(std::span<const unsigned char> bytes, std::uint64_t key, NavTileSet& set,
                            std::string& problem) {
    if (bytes.size() < kFileHeaderSize || std::memcmp(bytes.data(), kFileMagic, sizeof kFileMagic) != 0) {
        problem = "not a navigation mesh file";
        return NavFileRead::Corrupt;
    }
    // Compared before size and hash, because another format may lay out everything after the
    // version differently.
    if (const auto version = At<std::uint32_t>(bytes, 8); version != kNavMeshFileVersion) {
        // Another version of the game wrote it: sound, but not for this one.
        problem = fmt::format("written in format {}, this game reads {}", version, kNavMeshFileVersion);
        return NavFileRead::Stale;
    }
    const auto size = At<std::uint32_t>(bytes, 12);
    if (size != bytes.size() - kFileHeaderSize) {
        problem = fmt::format("holds {} bytes of mesh where its header says {}", bytes.size() - kFileHeaderSize, size);
        return NavFileRead::Corrupt;
    }
    const std::span<const unsigned char> tileSet = bytes.subspan(kFileHeaderSize);
    if (HashBytes(tileSet) != At<std::uint64_t>(bytes, 24)) {
        problem = "its mesh bytes are damaged (the check sum differs)";
        return NavFileRead::Corrupt;
    }
    // Tested after the hash, so a damaged mesh is reported as corrupt even when its key differs as
    // well.
    if (At<std::uint64_t>(bytes, 16) != key) {
        problem = "built from other triangles or settings";
        return NavFileRead::Stale;
    }
    // A matching hash shows only that the bytes are those that were written, so the tiles'
    // contents are still checked.
    return ReadNavTileSet(tileSet, set, problem) ? NavFileRead::Read : NavFileRead::Corrupt;
}

}  // namespace engine
