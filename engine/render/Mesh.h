#pragma once
// Triangle geometry by name: built-in primitives, or assets/meshes/NAME.json.
//
// Every triangle (a, b, c) faces outward by cross(b - a, c - a), so the client can cull back
// faces without knowing where a mesh came from. Meshes are immutable once made.
//
// File format (strict: unknown keys, wrong types and bad indices are errors with the line):
//   {
//     "positions": [[x, y, z], ...],        metres, required, at least 3
//     "normals":   [[x, y, z], ...],        optional; one per position, or smooth ones computed
//     "colors":    [[r, g, b, a], ...],     optional; one per position, 0..1
//     "indices":   [i0, i1, i2, ...]        required; triangles, a multiple of 3, each < the count
//   }
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class AssetDatabase;

class Mesh {
public:
    struct Data {
        std::vector<Vec3> positions;
        std::vector<Vec3> normals;  // empty: computed (area-weighted smooth)
        std::vector<Vec4> colors;   // empty: none
        std::vector<std::uint32_t> indices;
    };
    // Checks `data`; returns null and sets `error` (naming the mesh) when it does not make a mesh.
    static std::shared_ptr<const Mesh> Create(std::string name, Data data, std::string& error);
    // Data copied from a made mesh (a baked file, its bytes checksummed), with its normals: the
    // same checks but for the normals' lengths, and the normals kept as they are, so the copy is
    // the mesh bit for bit.
    static std::shared_ptr<const Mesh> CreateWithUnitNormals(std::string name, Data data, std::string& error);
    // Parses the file format above; errors name `path` and the line.
    static std::shared_ptr<const Mesh> FromJson(std::string name, const std::string& text, const std::string& path,
                                                std::string& error);

    const std::string& Name() const { return name; }
    std::span<const Vec3> Positions() const { return data.positions; }
    std::span<const Vec3> Normals() const { return data.normals; }
    std::span<const Vec4> Colors() const { return data.colors; }  // empty when the mesh has none
    std::span<const std::uint32_t> Indices() const { return data.indices; }
    std::size_t TriangleCount() const { return data.indices.size() / 3; }
    Vec3 BoundsMin() const { return boundsMin; }
    Vec3 BoundsMax() const { return boundsMax; }

private:
    Mesh() = default;
    static std::shared_ptr<const Mesh> Make(std::string name, Data data, bool normalize, std::string& error);
    std::string name;
    Data data;
    Vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

// The built-in shapes, sized as designers expect: a unit cube, a sphere of diameter 1, a capsule and
// a cylinder 2 tall and 1 across along Y, a 10 × 10 plane facing +Y, a unit quad facing -Z.
namespace primitives {
Mesh::Data Box(Vec3 size = Vec3(1.0f));
Mesh::Data Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
Mesh::Data Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
Mesh::Data Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
Mesh::Data Plane(float size = 10.0f, int cells = 10);
Mesh::Data Quad(float size = 1.0f);
}  // namespace primitives

// Adds "Cube" (also "Box"), "Sphere", "Capsule", "Cylinder", "Plane" and "Quad".
void AddPrimitiveMeshes(AssetDatabase& assets);

}  // namespace engine
