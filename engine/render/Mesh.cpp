/*
 * Builds triangle meshes from raw arrays, from JSON text or from generated shapes, and checks them
 * before anyone can use them. Create, CreateWithUnitNormals and FromJson all end in Make, which
 * validates the arrays, fills in or normalises the normals and computes the bounds. The primitives
 * return plain data, which AddPrimitiveMeshes sends through Create and registers by name. Errors
 * come back as a null pointer with the reason in a string.
 */
#include "engine/render/Mesh.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/AssetDatabase.h"
#include "engine/data/Json.h"

namespace engine {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A ring-by-ring surface around Y; each profile point is (radius, height, normal in the r-y plane).
struct ProfilePoint {
    // A radius of exactly 0 marks a pole; Revolve tests for it.
    float radius, y;
    Vec2 normal;
};

// Turns each profile point into a ring of vertices and joins neighbouring rings with two triangles
// per segment. The profile must run from bottom to top, or the faces turn inward. Two points and 4
// segments give 2 rings of 5 vertices and 8 triangles.
void Revolve(Mesh::Data& d, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(d.positions.size());
    const auto columns = static_cast<std::uint32_t>(segments + 1);  // the seam is duplicated
    for (const ProfilePoint& p : profile)
        for (int i = 0; i <= segments; ++i) {
            // The remainder gives the last column the angle 0 again, so both sides of the seam
            // have identical positions; the cosine and sine of a rounded full turn could leave a
            // hairline gap.
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i % segments) /
                            static_cast<float>(segments);
            const float c = std::cos(a), s = std::sin(a);
            d.positions.push_back({p.radius * c, p.y, p.radius * s});
            d.normals.push_back(glm::normalize(Vec3(p.normal.x * c, p.normal.y, p.normal.x * s)));
        }
    // With the angle running from +X toward +Z, (A, D, C) and (A, C, B) face outward.
    for (std::uint32_t j = 0; j + 1 < profile.size(); ++j)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
            const std::uint32_t a = base + j * columns + i, b = a + 1, dd = a + columns, c = dd + 1;
            // This triangle has two corners on the upper ring and the next one has two on the
            // lower. On a pole those corners coincide and the triangle would have no area, so it
            // is left out.
            if (profile[j + 1].radius > 0.0f) d.indices.insert(d.indices.end(), {a, dd, c});
            if (profile[j].radius > 0.0f) d.indices.insert(d.indices.end(), {a, c, b});
        }
}

// A flat disc at height y facing up or down.
void Cap(Mesh::Data& d, float radius, float y, bool up, int segments) {
    // The disc has its own rim vertices even where a side wall ends at the same place, because
    // their normals differ and the edge must look sharp.
    const auto centre = static_cast<std::uint32_t>(d.positions.size());
    const Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    d.positions.push_back({0.0f, y, 0.0f});
    d.normals.push_back(n);
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        d.positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        d.normals.push_back(n);
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t p = centre + 1 + static_cast<std::uint32_t>(i);
        // The last triangle wraps to the first rim vertex: with 8 segments, i = 7 gives centre +
        // 1. No duplicated seam is needed here.
        const std::uint32_t q = centre + 1 + static_cast<std::uint32_t>((i + 1) % segments);
        // As the angle runs from +X toward +Z, centre, q, p winds to face up; swapping p and q
        // faces it down.
        if (up) d.indices.insert(d.indices.end(), {centre, q, p});
        else d.indices.insert(d.indices.end(), {centre, p, q});
    }
}

// Gives steps + 1 profile points along a circle, with the angle measured from the equator, so -90
// is the bottom pole and 90 the top. The normal is the direction from the arc's centre.
std::vector<ProfilePoint> Arc(float radius, float centreY, float fromDeg, float toDeg, int steps) {
    std::vector<ProfilePoint> out;
    for (int k = 0; k <= steps; ++k) {
        const float t = glm::radians(fromDeg + (toDeg - fromDeg) * static_cast<float>(k) / static_cast<float>(steps));
        const float r = std::cos(t), y = std::sin(t);
        // The cosine of a rounded 90 degrees is tiny but not 0, so the poles are set to 0 by hand
        // for Revolve to recognise them.
        out.push_back({k == 0 && fromDeg == -90.0f ? 0.0f : (k == steps && toDeg == 90.0f ? 0.0f : radius * r),
                       centreY + radius * y,
                       {r, y}});
    }
    return out;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Create(std::string name, Data data, std::string& error) {
    return Make(std::move(name), std::move(data), true, error);
}

std::shared_ptr<const Mesh> Mesh::CreateWithUnitNormals(std::string name, Data data, std::string& error) {
    // Make takes empty normals as a request to compute them, and without normalising they would
    // stay area-weighted sums, not unit vectors. So this path demands one normal per position.
    if (data.normals.size() != data.positions.size()) {
        error = fmt::format("mesh '{}': {} normals for {} positions", name, data.normals.size(), data.positions.size());
        return nullptr;
    }
    return Make(std::move(name), std::move(data), false, error);
}

// The order of the checks matters: indices are proved in range before they are used to look up
// positions. The name is moved into the mesh only after the last check, since the failure messages
// still read it.
std::shared_ptr<const Mesh> Mesh::Make(std::string name, Data data, bool normalize, std::string& error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const Mesh> {
        error = fmt::format("mesh '{}': {}", name, why);
        return nullptr;
    };
    const std::size_t n = data.positions.size();
    if (n < 3) return fail(fmt::format("{} positions (at least 3 needed)", n));
    if (data.indices.empty() || data.indices.size() % 3 != 0)
        return fail(fmt::format("{} indices is not a whole number of triangles", data.indices.size()));
    if (!data.normals.empty() && data.normals.size() != n)
        return fail(fmt::format("{} normals for {} positions", data.normals.size(), n));
    if (!data.colors.empty() && data.colors.size() != n)
        return fail(fmt::format("{} colors for {} positions", data.colors.size(), n));
    for (std::size_t i = 0; i < n; ++i)
        if (!Finite(data.positions[i])) return fail(fmt::format("position {} is not finite", i));
    for (std::size_t i = 0; i < data.indices.size(); ++i)
        if (data.indices[i] >= n)
            return fail(fmt::format("index {} is {}, past the last position {}", i, data.indices[i], n - 1));
    if (data.normals.empty()) {
        data.normals.assign(n, Vec3(0.0f));
        for (std::size_t t = 0; t < data.indices.size(); t += 3) {
            const Vec3 &a = data.positions[data.indices[t]], &b = data.positions[data.indices[t + 1]],
                       &c = data.positions[data.indices[t + 2]];
            const Vec3 face = glm::cross(b - a, c - a);  // its length weighs by area
            // Each corner collects the normals of the triangles around it, so a face of area 3
            // pulls three times as hard as one of area 1. The loop below brings the sums to unit
            // length.
            for (int k = 0; k < 3; ++k) data.normals[data.indices[t + k]] += face;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        Vec3& v = data.normals[i];
        if (!normalize) {
            if (!Finite(v)) return fail(fmt::format("normal {} is not finite", i));
            continue;
        }
        const float len = glm::length(v);
        // Computed normals can fail here too: a position that no triangle uses, or whose faces
        // cancel out, still has a sum of zero.
        if (!Finite(v) || len < 1e-12f) return fail(fmt::format("normal {} has no direction", i));
        v /= len;
    }
    auto mesh = std::shared_ptr<Mesh>(new Mesh());
    mesh->name = std::move(name);
    // Starts from a real position, not from zero, so the bounds of a mesh away from the origin do
    // not stretch to include it.
    mesh->boundsMin = mesh->boundsMax = data.positions.front();
    for (const Vec3& p : data.positions)
        for (int axis = 0; axis < 3; ++axis) {  // glm::min and max call through a function pointer each
            mesh->boundsMin[axis] = std::min(mesh->boundsMin[axis], p[axis]);
            mesh->boundsMax[axis] = std::max(mesh->boundsMax[axis], p[axis]);
        }
    mesh->data = std::move(data);
    return mesh;
}

// Collects the arrays key by key, stopping at the first problem with its line, then leaves the
// checks between arrays, such as matching counts and index range, to Create.
std::shared_ptr<const Mesh> Mesh::FromJson(std::string name, const std::string& text, const std::string& path,
                                           std::string& error) {
    JsonParseResult parsed = ParseJson(text);
    if (!parsed.ok) {
        error = fmt::format("{}:{}", path, parsed.error);
        return nullptr;
    }
    const JsonValue& root = parsed.value;
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<const Mesh> {
        error = fmt::format("{}:line {}: {}", path, line, why);
        return nullptr;
    };
    if (!root.IsObject()) return fail(root.line, "a mesh file holds one object");
    Data data;
    // Reads an array of N-number arrays; returns false with the failing line.
    auto readVectors = [&](const JsonValue& v, int size, auto& out, int& badLine, std::string& why) {
        if (!v.IsArray()) {
            badLine = v.line;
            why = "expected an array";
            return false;
        }
        for (const JsonValue& item : v.items) {
            if (!item.IsArray() || item.items.size() != static_cast<std::size_t>(size)) {
                badLine = item.line;
                why = fmt::format("expected an array of {} numbers", size);
                return false;
            }
            // The element type comes from the output vector, so the same lambda fills three-number
            // positions and four-number colors.
            typename std::remove_reference_t<decltype(out)>::value_type value{};
            for (int k = 0; k < size; ++k) {
                if (!ToFinite(item.items[k], value[k])) {
                    badLine = item.items[k].line;
                    why = "expected a number within a float's range";
                    return false;
                }
            }
            out.push_back(value);
        }
        return true;
    };
    // Tracks whether the key was there, not whether it held anything: an empty "positions" array
    // passes this and is refused by Make with its count.
    bool havePositions = false, haveIndices = false;
    for (const auto& [key, value] : root.members) {
        int badLine = 0;
        std::string why;
        if (key == "positions") {
            havePositions = true;
            if (!readVectors(value, 3, data.positions, badLine, why)) return fail(badLine, "positions: " + why);
        } else if (key == "normals") {
            if (!readVectors(value, 3, data.normals, badLine, why)) return fail(badLine, "normals: " + why);
        } else if (key == "colors") {
            if (!readVectors(value, 4, data.colors, badLine, why)) return fail(badLine, "colors: " + why);
        } else if (key == "indices") {
            haveIndices = true;
            if (!value.IsArray()) return fail(value.line, "indices: expected an array");
            for (const JsonValue& i : value.items) {
                std::uint32_t index = 0;
                if (!ToInteger(i, index)) return fail(i.line, "indices: expected a whole number from 0 to 4294967295");
                data.indices.push_back(index);
            }
        } else {
            // An unknown key is an error; otherwise a misspelt "normals" would be skipped and
            // computed normals would quietly take its place.
            return fail(value.line, fmt::format("unknown key \"{}\" (positions, normals, colors, indices)", key));
        }
    }
    if (!havePositions) return fail(root.line, "no \"positions\"");
    if (!haveIndices) return fail(root.line, "no \"indices\"");
    std::string why;
    auto mesh = Create(std::move(name), std::move(data), why);
    if (!mesh) error = fmt::format("{}: {}", path, why);
    return mesh;
}

namespace primitives {

// Each face has four vertices of its own, 24 in all, because the three faces meeting at a corner
// need different normals.
Mesh::Data Box(Vec3 size) {
    Mesh::Data d;
    const Vec3 h = size * 0.5f;
    // Per face: normal n and in-face axes u, v with cross(u, v) = n.
    const Vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const Vec3 faces[6][3] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
    for (const auto& f : faces) {
        const Vec3 n = f[0], u = f[1], v = f[2];
        const auto base = static_cast<std::uint32_t>(d.positions.size());
        for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
            // On the +X face of a box sized (2, 4, 6), the corner (-1, -1) gives (1, -1, -1) times
            // the half size (1, 2, 3), which is (1, -2, -3).
            d.positions.push_back((n + u * corner.x + v * corner.y) * h);
            d.normals.push_back(n);
        }
        d.indices.insert(d.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return d;
}

Mesh::Data Sphere(float radius, int segments, int rings) {
    Mesh::Data d;
    // At least two steps are needed: with one, the profile would be just the two poles and Revolve
    // would make no triangles.
    Revolve(d, Arc(radius, 0.0f, -90.0f, 90.0f, std::max(rings, 2)), std::max(segments, 3));
    return d;
}

Mesh::Data Capsule(float radius, float height, int segments, int capRings) {
    Mesh::Data d;
    // The height includes the round caps: height 2 and radius 0.5 give 0.5, so the caps end at -1
    // and 1. A height below twice the radius leaves a sphere of that radius.
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
    std::vector<ProfilePoint> profile = Arc(radius, -half, -90.0f, 0.0f, std::max(capRings, 1));
    const std::vector<ProfilePoint> top = Arc(radius, half, 0.0f, 90.0f, std::max(capRings, 1));
    // Both arcs include their equator ring, and the band Revolve makes between those two rings is
    // the straight side.
    profile.insert(profile.end(), top.begin(), top.end());
    Revolve(d, profile, std::max(segments, 3));
    return d;
}

Mesh::Data Cylinder(float radius, float height, int segments) {
    Mesh::Data d;
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // Two rings with level normals make the side smooth around and flat along its height; the caps
    // close the ends.
    Revolve(d, {{radius, -h, {1, 0}}, {radius, h, {1, 0}}}, segments);
    Cap(d, radius, h, true, segments);
    Cap(d, radius, -h, false, segments);
    return d;
}

// A grid centred on the origin and facing up: size 10 with 10 cells runs from -5 to 5 and has 121
// vertices and 200 triangles.
Mesh::Data Plane(float size, int cells) {
    Mesh::Data d;
    cells = std::max(cells, 1);
    const float fCells = static_cast<float>(cells);
    const auto columns = static_cast<std::uint32_t>(cells + 1);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            d.positions.push_back(
                {size * (static_cast<float>(i) / fCells - 0.5f), 0.0f, size * (static_cast<float>(j) / fCells - 0.5f)});
            d.normals.push_back({0, 1, 0});
        }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(cells); ++j)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(cells); ++i) {
            const std::uint32_t a = j * columns + i, b = a + 1, dd = a + columns, c = dd + 1;
            d.indices.insert(d.indices.end(), {a, dd, c, a, c, b});
        }
    return d;
}

Mesh::Data Quad(float size) {
    Mesh::Data d;
    const float h = size * 0.5f;
    d.positions = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    d.normals.assign(4, Vec3(0, 0, -1));
    // Wound to face -Z like the normals; the corners are listed counterclockwise as seen from +Z,
    // so each triangle takes them in reverse.
    d.indices = {0, 2, 1, 0, 3, 2};
    return d;
}

}  // namespace primitives

void AddPrimitiveMeshes(AssetDatabase& assets) {
    auto add = [&](const char* name, Mesh::Data data) {
        std::string error;
        auto mesh = Mesh::Create(name, std::move(data), error);
        if (mesh) assets.Add<Mesh>(name, mesh);
        return mesh;
    };
    // The inner call registers the mesh as "Cube" and returns it, so "Box" is a second name for
    // the same mesh, not a copy.
    assets.Add<Mesh>("Box", add("Cube", primitives::Box()));
    add("Sphere", primitives::Sphere());
    add("Capsule", primitives::Capsule());
    add("Cylinder", primitives::Cylinder());
    add("Plane", primitives::Plane());
    add("Quad", primitives::Quad());
}

}  // namespace engine
