/*
 * Generates shape geometry in code and joins it into one mesh. Each shape function writes vertices
 * with outward normals first, then adds triangles through a helper that reads those normals to
 * pick the winding, so that order must hold. The results stay in the shape's own space until
 * MeshBuilder::Add hands them to Append, which transforms, tints and renumbers them onto the end
 * of the builder's data. Outlines are cut into triangles by ear clipping, and round shapes are
 * built from rings of vertices.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// Adds triangle (a, b, c) turned so that it faces along the sum of its vertices' normals: each
// shape sets its normals outward and leaves the winding to this.
void Triangle(Mesh::Data& d, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // With a (0,0,0), b (1,0,0), c (0,1,0) the face points to +Z; if the three normals are -Z the
    // dot product is -3, so b and c swap. The normals must be in place before this is called.
    const Vec3 face = glm::cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
    const Vec3 outward = d.normals[a] + d.normals[b] + d.normals[c];
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    d.indices.insert(d.indices.end(), {a, b, c});
}

// Grows positions and normals together so one index serves both. Colours are left to the caller,
// which must keep them in step if the shape has any.
std::uint32_t Vertex(Mesh::Data& d, Vec3 position, Vec3 normal) {
    d.positions.push_back(position);
    d.normals.push_back(normal);
    return static_cast<std::uint32_t>(d.positions.size() - 1);
}

// A flat convex polygon, fanned from its first point.
void Polygon(Mesh::Data& d, std::span<const Vec3> points, Vec3 normal) {
    // Every polygon gets vertices of its own, so neighbouring faces do not share normals and edges
    // stay sharp. Four points fan into (0,1,2) and (0,2,3).
    const auto base = static_cast<std::uint32_t>(d.positions.size());
    for (const Vec3& p : points) Vertex(d, p, normal);
    for (std::uint32_t i = 1; i + 1 < points.size(); ++i) Triangle(d, base, base + i, base + i + 1);
}

// Positive when b lies counter-clockwise of a, zero when the two are parallel.
float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Expects a counter-clockwise triangle. Points on its border count as inside, so a corner touching
// a candidate ear's edge blocks that ear.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(b - a, p - a) >= 0.0f && Cross2(c - b, p - b) >= 0.0f && Cross2(a - c, p - c) >= 0.0f;
}

// Ear clipping of a counter-clockwise simple polygon: triangles as index triples into it.
std::vector<std::uint32_t> Triangulate(std::span<const Vec2> polygon) {
    std::vector<std::uint32_t> left(polygon.size()), out;
    for (std::uint32_t i = 0; i < left.size(); ++i) left[i] = i;
    // Each pass removes one corner or leaves the loop, so it ends; a simple polygon of n corners
    // gives n - 2 triangles.
    while (left.size() > 3) {
        bool clipped = false;
        for (std::size_t i = 0; i < left.size() && !clipped; ++i) {
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero when i is 0.
            const std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                                ic = left[(i + 1) % left.size()];
            const Vec2 a = polygon[ia], b = polygon[ib], c = polygon[ic];
            if (Cross2(b - a, c - b) <= 0.0f) continue;  // a reflex corner is no ear
            bool empty = true;
            for (std::uint32_t j : left)
                if (j != ia && j != ib && j != ic && InTriangle(polygon[j], a, b, c)) empty = false;
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped) break;  // not simple after all: keep what was clipped
    }
    // After an early break more than three corners remain, so this last triangle is added just
    // when clipping ran to the end or the polygon was a triangle already.
    if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

// Smooth normals for a shape that came without them (area-weighted, as Mesh computes them).
std::vector<Vec3> NormalsOf(const Mesh::Data& shape) {
    // Left unnormalized: a cross product is twice the triangle's area long, which gives the
    // weighting, and Append normalizes after its transform. A vertex no triangle uses keeps a zero
    // normal.
    std::vector<Vec3> normals(shape.positions.size(), Vec3(0.0f));
    for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        const Vec3 &a = shape.positions[shape.indices[t]], &b = shape.positions[shape.indices[t + 1]],
                   &c = shape.positions[shape.indices[t + 2]];
        for (int k = 0; k < 3; ++k) normals[shape.indices[t + k]] += glm::cross(b - a, c - a);
    }
    return normals;
}

void Append(Mesh::Data& out, const Mesh::Data& shape, const Mat4& place, Vec4 tint) {
    // Taken before any vertex is appended, since the shape's indices count from 0: with 10
    // vertices already in place, triangle (0,1,2) becomes (10,11,12).
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const glm::mat3 linear(place);
    // The inverse transpose keeps normals square to the surface under uneven scale. Scaling X by 2
    // turns the direction (1,1,0) into (0.5,1,0), which is still perpendicular to the stretched
    // tangent (2,-1,0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    // Negative when an odd number of axes is flipped. Flipping two axes amounts to a rotation and
    // needs no change of winding.
    const bool mirrored = glm::determinant(linear) < 0.0f;
    const std::vector<Vec3> computed = shape.normals.empty() ? NormalsOf(shape) : std::vector<Vec3>();
    const std::vector<Vec3>& normals = shape.normals.empty() ? computed : shape.normals;
    for (std::size_t i = 0; i < shape.positions.size(); ++i) {
        out.positions.push_back(Vec3(place * Vec4(shape.positions[i], 1.0f)));
        const Vec3 n = normalMatrix * normals[i];
        const float length = glm::length(n);
        // A normal too short to normalize becomes +Y rather than a division by almost zero.
        out.normals.push_back(length > 1e-12f ? n / length : Vec3(0.0f, 1.0f, 0.0f));
        // A colour is written for each vertex even when the shape has none, so the builder's
        // colours stay as long as its positions.
        out.colors.push_back(tint * (shape.colors.empty() ? Vec4(1.0f) : shape.colors[i]));
    }
    for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        const std::uint32_t a = base + shape.indices[t], b = base + shape.indices[t + 1],
                            c = base + shape.indices[t + 2];
        if (mirrored) out.indices.insert(out.indices.end(), {a, c, b});
        else out.indices.insert(out.indices.end(), {a, b, c});
    }
}

}  // namespace

// Applied to a point from right to left: scale, turn, then move, so `at` is neither scaled nor
// turned. With scale 2 and `at` (1,0,0), the point (1,0,0) lands on (3,0,0).
Mat4 Place(Vec3 at, Vec3 eulerDegrees, Vec3 scale) {
    return glm::translate(Mat4(1.0f), at) * glm::mat4_cast(math::Euler(eulerDegrees)) * glm::scale(Mat4(1.0f), scale);
}

namespace shapes {

Mesh::Data Prism(std::span<const Vec2> outline, float width) {
    Mesh::Data d;
    if (outline.size() < 3) return d;
    std::vector<Vec2> ring(outline.begin(), outline.end());
    // Sums to twice the signed area; a negative sum means clockwise. Both Triangulate and the side
    // normals below rely on a counter-clockwise ring.
    float area = 0.0f;
    for (std::size_t i = 0; i < ring.size(); ++i) area += Cross2(ring[i], ring[(i + 1) % ring.size()]);
    if (area < 0.0f) std::reverse(ring.begin(), ring.end());
    const float h = width * 0.5f;
    auto at = [&](Vec2 p, float x) { return Vec3(x, p.y, p.x); };
    // One triangulation serves both caps: Triangle turns the winding of each to match its own
    // normal.
    const std::vector<std::uint32_t> caps = Triangulate(ring);
    for (const float x : {h, -h}) {
        const auto base = static_cast<std::uint32_t>(d.positions.size());
        for (const Vec2& p : ring) Vertex(d, at(p, x), Vec3(x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f));
        for (std::size_t t = 0; t + 2 < caps.size(); t += 3)
            Triangle(d, base + caps[t], base + caps[t + 1], base + caps[t + 2]);
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()], e = b - a;
        const float length = glm::length(e);
        // Repeated outline points make an edge without direction, which would divide by zero in
        // the normal.
        if (length < 1e-9f) continue;
        const Vec3 normal(0.0f, -e.x / length, e.y / length);  // outward of a counter-clockwise edge
        const Vec3 quad[] = {at(a, -h), at(b, -h), at(b, h), at(a, h)};
        Polygon(d, quad, normal);
    }
    return d;
}

Mesh::Data Tube(std::span<const TubePoint> path, int segments) {
    Mesh::Data d;
    if (path.size() < 2) return d;
    // Fewer than three segments would enclose no volume.
    segments = std::max(segments, 3);
    const std::size_t n = path.size();
    std::vector<Vec3> tangents(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Inner points take their direction from the neighbours on both sides, the ends from their
        // single neighbour. Coinciding neighbours fall back to +Y.
        const Vec3 ahead = path[std::min(i + 1, n - 1)].at, behind = path[i == 0 ? 0 : i - 1].at;
        const Vec3 t = ahead - behind;
        tangents[i] = glm::length(t) > 1e-9f ? glm::normalize(t) : Vec3(0.0f, 1.0f, 0.0f);
    }
    // A side axis carried along the path (parallel transport), so the rings do not twist.
    Vec3 side = std::abs(tangents[0].y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    // Makes the axis square to the first tangent. The starting axis is X when the path sets off
    // nearly vertical, because crossing two almost parallel vectors gives no reliable direction.
    side = glm::normalize(glm::cross(tangents[0], side));
    // One column more than segments: the last repeats the first position, and `k % segments` gives
    // it the very same angle so the seam closes exactly.
    const auto columns = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Takes out the part along the new tangent, which leaves the previous axis turned as
            // little as the bend requires.
            side -= tangents[i] * glm::dot(side, tangents[i]);
            if (glm::length(side) < 1e-6f) side = glm::cross(tangents[i], Vec3(1, 0, 0));
            side = glm::normalize(side);
        }
        const Vec3 other = glm::cross(tangents[i], side);
        // The surface leans with the change of radius along the path.
        const float run = glm::length(path[std::min(i + 1, n - 1)].at - path[i == 0 ? 0 : i - 1].at);
        // A radius going from 1 to 0 over a length of 1 gives -1, which tips the normal 45 degrees
        // towards the narrow end.
        const float slope = run > 1e-9f ? (path[std::min(i + 1, n - 1)].radius - path[i == 0 ? 0 : i - 1].radius) / run
                                        : 0.0f;
        for (int k = 0; k <= segments; ++k) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k % segments) /
                            static_cast<float>(segments);
            const Vec3 radial = side * std::cos(a) + other * std::sin(a);
            Vertex(d, path[i].at + radial * path[i].radius, glm::normalize(radial - tangents[i] * slope));
            d.colors.push_back(path[i].color);
        }
    }
    for (std::uint32_t i = 0; i + 1 < n; ++i)
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(segments); ++k) {
            // a and b lie on ring i, c and e opposite them on the next ring. With 10 segments (11
            // columns), i = 1 and k = 2 give 13, 14, 24 and 25.
            const std::uint32_t a = i * columns + k, b = a + 1, c = a + columns, e = c + 1;
            if (path[i].radius > 0.0f || path[i + 1].radius > 0.0f) {
                Triangle(d, a, c, e);
                Triangle(d, a, e, b);
            }
        }
    for (const std::size_t end : {std::size_t{0}, n - 1}) {
        if (path[end].radius <= 0.0f) continue;
        std::vector<Vec3> rim;
        // The rim is copied because Polygon appends to the positions it would otherwise be
        // reading. The repeated seam column is left out.
        for (int k = 0; k < segments; ++k) rim.push_back(d.positions[end * columns + static_cast<std::uint32_t>(k)]);
        Polygon(d, rim, end == 0 ? -tangents[0] : tangents[n - 1]);
        // Colours the vertices Polygon has just added, keeping colours as long as positions.
        d.colors.resize(d.positions.size(), path[end].color);
    }
    return d;
}

Mesh::Data Ellipsoid(Vec3 radii, int segments, int rings) {
    Mesh::Data d;
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    const auto columns = static_cast<std::uint32_t>(segments + 1);
    for (int j = 0; j <= rings; ++j) {
        // Runs from -90 degrees at j = 0 to +90 at j = rings, so the first and last rings collapse
        // onto the poles.
        const float lat = std::numbers::pi_v<float> * (static_cast<float>(j) / static_cast<float>(rings) - 0.5f);
        for (int k = 0; k <= segments; ++k) {
            const float lon = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k % segments) /
                              static_cast<float>(segments);
            const Vec3 unit(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
            // Dividing by the radii gives the true ellipsoid normal: with radii (2,1,1), the unit
            // direction (0.71,0.71,0) yields about (0.45,0.89,0). Every radius must be nonzero.
            Vertex(d, unit * radii, glm::normalize(unit / radii));
        }
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(rings); ++j)
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(segments); ++k) {
            const std::uint32_t a = j * columns + k, b = a + 1, c = a + columns, e = c + 1;
            // a and b coincide at the bottom pole, c and e at the top one, so the triangle without
            // area is left out in each case.
            if (j > 0) Triangle(d, a, c, b);
            if (j + 1 < static_cast<std::uint32_t>(rings)) Triangle(d, b, c, e);
        }
    return d;
}

Mesh::Data Frustum(float r0, float r1, float height, int segments) {
    // The points keep TubePoint's default white, so a tint given to Add comes through unchanged. A
    // radius of 0 makes a cone with no cap at that end.
    const TubePoint path[] = {{Vec3(0.0f), r0}, {Vec3(0.0f, height, 0.0f), r1}};
    return Tube(path, segments);
}

Mesh::Data BeveledBox(Vec3 size, float bevel) {
    Mesh::Data d;
    const Vec3 h = size * 0.5f;
    const float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    // The faces' inset corners: along each axis the half size less the bevel, on that axis the full.
    auto corner = [&](Vec3 s, int axis) {
        // `s` holds a sign per axis. For size 2 and bevel 0.2, corner((1,1,1), 0) is (1, 0.8,
        // 0.8): full on X, inset on the others.
        Vec3 p = (h - Vec3(b)) * s;
        p[axis] = h[axis] * s[axis];
        return p;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (const float s : {-1.0f, 1.0f}) {
            // Pairing each axis with just the next one visits each of the 12 edges once; the edge
            // shared with axis v is made when v's own turn comes.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vec3 sign(0.0f), n(0.0f);
            sign[axis] = s;
            n[axis] = s;
            Vec3 face[4];
            const Vec2 around[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                Vec3 c = sign;
                c[u] = around[k].x, c[v] = around[k].y;
                face[k] = corner(c, axis);
            }
            Polygon(d, face, n);
            // The bevel along the edge this face shares with the face of axis u, each side.
            for (const float t : {-1.0f, 1.0f}) {
                Vec3 a = sign, e = sign;
                a[u] = t, e[u] = t;
                a[v] = -1.0f, e[v] = 1.0f;
                Vec3 bevelNormal = n;
                bevelNormal[u] = t;
                // Two corners on this face, then the matching two on the neighbour in reverse, so
                // the strip is a proper quad and not a crossed one.
                const Vec3 strip[] = {corner(a, axis), corner(e, axis), corner(e, u), corner(a, u)};
                Polygon(d, strip, glm::normalize(bevelNormal));
            }
        }
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f})
            for (const float z : {-1.0f, 1.0f}) {
                const Vec3 s(x, y, z);
                // The same corner as seen from its three faces; this triangle closes the gap left
                // between three bevels.
                const Vec3 tri[] = {corner(s, 0), corner(s, 1), corner(s, 2)};
                Polygon(d, tri, glm::normalize(s));
            }
    return d;
}

}  // namespace shapes

MeshBuilder& MeshBuilder::Add(const Mesh::Data& shape, const Mat4& place, Vec4 color) {
    Append(data, shape, place, color);
    return *this;
}

MeshBuilder& MeshBuilder::Add(const MeshBuilder& other, const Mat4& place) {
    // White leaves the other builder's colours as they were tinted when its shapes were added.
    Append(data, other.data, place, Vec4(1.0f));
    return *this;
}

}  // namespace engine
