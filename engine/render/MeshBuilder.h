#pragma once
// Meshes made in code: shapes built in their own space, then placed and coloured one by one into
// one mesh. What the enemies and the held weapons are drawn with (game/models).
//
// Every shape faces outward the way Mesh requires (cross(b - a, c - a) points out), and so does
// every shape once placed: a placement that mirrors (a negative scale) turns the triangles back.
// Normals follow the placement, scaled shapes included.
#include <span>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

// A placement: translate to `at`, turn by `eulerDegrees` (the engine's convention), scale by `scale`.
Mat4 Place(Vec3 at, Vec3 eulerDegrees = Vec3(0.0f), Vec3 scale = Vec3(1.0f));

namespace shapes {

// A prism: the closed outline (points as (z, y), either winding, no edge crossing another) swept
// `width` along X, centred on x = 0. Flat shaded: the side of a stock, a receiver, a grip.
Mesh::Data Prism(std::span<const Vec2> outline, float width);

// A round tube through `path`, `radius` at each point (0 gives a point: a horn's tip), rings of
// `segments` turned along the path without twisting; the ends closed. Smooth shaded, coloured
// point by point (a horn pale at the root and dark at the tip).
struct TubePoint {
    Vec3 at;
    float radius;
    Vec4 color{1.0f};
};
Mesh::Data Tube(std::span<const TubePoint> path, int segments = 10);

// Half-extents `radii` about the origin.
Mesh::Data Ellipsoid(Vec3 radii, int segments = 14, int rings = 8);

// Along +Y from y = 0 to y = height, radius r0 at the bottom and r1 at the top, both ends
// closed; `segments` 4 gives a tapered square post.
Mesh::Data Frustum(float r0, float r1, float height, int segments = 12);

// A box of `size` whose edges are cut at 45 degrees by `bevel` (at most half the smallest side):
// reads as machined or rounded where a plain box reads as a block.
Mesh::Data BeveledBox(Vec3 size, float bevel);

}  // namespace shapes

class MeshBuilder {
public:
    // Appends `shape` placed by `place`, its colours (white where it has none) times `color`.
    MeshBuilder& Add(const Mesh::Data& shape, const Mat4& place, Vec4 color);
    MeshBuilder& Add(const Mesh::Data& shape, Vec3 at, Vec4 color) { return Add(shape, Place(at), color); }
    // Appends another builder's mesh, placed.
    MeshBuilder& Add(const MeshBuilder& other, const Mat4& place);
    const Mesh::Data& Data() const { return data; }
    Mesh::Data Take() { return std::move(data); }

private:
    Mesh::Data data;
};

}  // namespace engine
