/*
 * Turns a family of meshes into a baked file and its body back into meshes. The writer puts the
 * mesh count, then a name and four arrays for each mesh, and wraps them with the key. The reader
 * takes the same fields in the same order, so the two must change together.
 */
#include "game/models/ModelFamilyFile.h"

#include <fmt/format.h>

#include "engine/render/Mesh.h"

namespace game::models {
namespace {

// Far above any family here, far below what would strain memory.
constexpr std::size_t kMostMeshes = 256;
constexpr std::size_t kMostNameBytes = 256;
// 4 << 20 is 4,194,304 values, the limit for one array of one mesh.
constexpr std::size_t kMostValues = std::size_t{4} << 20;

}  // namespace

std::string WriteModelFamily(const Meshes& family, std::uint64_t key) {
    engine::BakedWriter out;
    out.Put(static_cast<std::uint32_t>(family.size()));
    for (const auto& mesh : family) {
        out.PutText(mesh->Name());
        out.PutArray(mesh->Positions());
        out.PutArray(mesh->Normals());
        out.PutArray(mesh->Colors());
        out.PutArray(mesh->Indices());
    }
    return engine::WriteBakedFile(kModelFileKind, key, out.Bytes());
}

bool ReadModelFamilyBody(std::string_view body, Meshes& family, std::string& problem) {
    engine::BakedReader in(body);
    std::uint32_t count = 0;
    in.Get(count, "the mesh count");
    // Tested before the loop, so a damaged count cannot drive it.
    if (count > kMostMeshes) {
        problem = fmt::format("{} meshes", count);
        return false;
    }
    Meshes read;
    for (std::uint32_t i = 0; i < count && in.Problem().empty(); ++i) {
        std::string name;
        engine::Mesh::Data data;
        in.GetArray(name, kMostNameBytes, "a mesh's name");
        in.GetArray(data.positions, kMostValues, "a mesh's positions");
        in.GetArray(data.normals, kMostValues, "a mesh's normals");
        in.GetArray(data.colors, kMostValues, "a mesh's colours");
        in.GetArray(data.indices, kMostValues, "a mesh's indices");
        // Keeps a partly read mesh from reaching CreateWithUnitNormals.
        if (!in.Problem().empty()) break;
        auto mesh = engine::Mesh::CreateWithUnitNormals(std::move(name), std::move(data), problem);
        if (!mesh) return false;
        read.push_back(std::move(mesh));
    }
    if (!in.AtEnd()) {
        problem = in.Problem().empty() ? "bytes follow the last mesh" : in.Problem();
        return false;
    }
    // Handed over last, so `family` keeps what it held on every failing path.
    family = std::move(read);
    return true;
}

}  // namespace game::models
