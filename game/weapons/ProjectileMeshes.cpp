#include "game/weapons/ProjectileMeshes.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/render/Mesh.h"

namespace game {

namespace {

using engine::Mat4;
using engine::Mesh;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// One point of a turned profile: distance from the axis and along it, metres; the band from this
// point to the next takes `color`.
struct Ring {
    float radius, along;
    Vec4 color;
};

// The surface the profile sweeps turning round +Z, tail to nose. Each band has its own vertices
// and flat normals, so the edges between parts stay crisp; a point on the axis closes the end.
void Turn(Mesh::Data& d, const std::vector<Ring>& profile, int segments) {
    for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
        const Ring &p = profile[j], &q = profile[j + 1];
        const Vec2 slope(q.radius - p.radius, q.along - p.along);
        if (glm::length(slope) < 1e-6f) continue;
        const Vec2 n = glm::normalize(Vec2(slope.y, -slope.x));  // outward in the (radius, along) plane
        const auto base = static_cast<std::uint32_t>(d.positions.size());
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i % segments) /
                            static_cast<float>(segments);
            const float c = std::cos(a), s = std::sin(a);
            for (const Ring* r : {&p, &q}) {
                d.positions.push_back({r->radius * c, r->radius * s, r->along});
                d.normals.push_back({n.x * c, n.x * s, n.y});
                d.colors.push_back(p.color);
            }
        }
        // Vertex 2i is on ring p, 2i + 1 on ring q; with the angle running from +X toward +Y,
        // (p_i, p_i+1, q_i) and (p_i+1, q_i+1, q_i) face outward.
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
            const std::uint32_t a = base + 2 * i, b = a + 2, c = a + 1, e = a + 3;
            if (p.radius > 0.0f) d.indices.insert(d.indices.end(), {a, b, c});
            if (q.radius > 0.0f) d.indices.insert(d.indices.end(), {b, e, c});
        }
    }
}

// `part` placed by `place` (a rotation and translation) into `d`, all in `color` when given.
void Append(Mesh::Data& d, const Mesh::Data& part, const Mat4& place, const Vec4* color = nullptr) {
    const auto base = static_cast<std::uint32_t>(d.positions.size());
    for (std::size_t i = 0; i < part.positions.size(); ++i) {
        d.positions.push_back(Vec3(place * Vec4(part.positions[i], 1.0f)));
        d.normals.push_back(glm::normalize(Vec3(place * Vec4(part.normals[i], 0.0f))));
        d.colors.push_back(color ? *color : part.colors[i]);
    }
    for (std::uint32_t index : part.indices) d.indices.push_back(base + index);
}

Mat4 At(Vec3 position, Vec3 eulerDegrees = Vec3(0.0f)) {
    return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(engine::math::Euler(eulerDegrees));
}

// A ring of wire (the grenade's pin): a small circle turned round the axis.
Mesh::Data Torus(float major, float minor, Vec4 color, int segments, int sides) {
    std::vector<Ring> profile;
    for (int k = 0; k <= sides; ++k) {
        const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(sides);
        // Counter-clockwise in the (radius, along) plane, so the flat normals point away from the tube's centre.
        profile.push_back({major + minor * std::cos(t), minor * std::sin(t), color});
    }
    Mesh::Data d;
    Turn(d, profile, segments);
    return d;
}

const Vec4 kCopper{0.86f, 0.55f, 0.30f, 1.0f};
const Vec4 kBrass{0.85f, 0.68f, 0.28f, 1.0f};
const Vec4 kLead{0.45f, 0.46f, 0.48f, 1.0f};
const Vec4 kOlive{0.33f, 0.38f, 0.22f, 1.0f};
const Vec4 kDarkOlive{0.24f, 0.28f, 0.17f, 1.0f};
const Vec4 kSteel{0.58f, 0.59f, 0.60f, 1.0f};
const Vec4 kDark{0.12f, 0.12f, 0.13f, 1.0f};
const Vec4 kYellow{0.85f, 0.72f, 0.15f, 1.0f};

// In the bullet's own units: its template is drawn at half scale.
Mesh::Data BulletSlug() {
    Mesh::Data d;
    Turn(d,
         {{0.0f, -0.025f, kCopper},
          {0.009f, -0.025f, kCopper},
          {0.009f, 0.005f, kCopper},
          {0.0075f, 0.015f, kCopper},
          {0.004f, 0.022f, kCopper},
          {0.0f, 0.025f, kCopper}},
         8);
    return d;
}

Mesh::Data ShotPellet() {
    Mesh::Data d = engine::primitives::Sphere(0.008f, 8, 6);
    d.colors.assign(d.positions.size(), kLead);
    return d;
}

Mesh::Data HandGrenade() {
    Mesh::Data body;
    // The body's bands alternate a little in and out: the segments of a fragmentation grenade.
    std::vector<Ring> profile{{0.0f, -0.065f, kOlive}};
    const float rings[][2] = {{0.030f, -0.063f}, {0.048f, -0.052f}, {0.056f, -0.040f}, {0.062f, -0.026f},
                              {0.060f, -0.012f}, {0.065f, 0.000f},  {0.062f, 0.014f},  {0.063f, 0.026f},
                              {0.055f, 0.040f},  {0.044f, 0.051f},  {0.026f, 0.059f},  {0.018f, 0.060f}};
    for (int i = 0; i < 12; ++i) profile.push_back({rings[i][0], rings[i][1], i % 2 ? kOlive : kDarkOlive});
    profile.back().color = kSteel;  // the fuse from here up
    for (const Ring& r : std::vector<Ring>{{0.018f, 0.084f, kSteel}, {0.012f, 0.090f, kSteel}, {0.0f, 0.090f, kSteel}})
        profile.push_back(r);
    Turn(body, profile, 14);

    Mesh::Data d;
    const Mat4 upright = glm::mat4_cast(engine::math::Euler(-90.0f, 0.0f, 0.0f));  // +Z turned to +Y
    Append(d, body, upright);
    // The lever down the side from the fuse, and the pin's ring beside it.
    Append(d, engine::primitives::Box({0.014f, 0.085f, 0.005f}), At({0.0f, 0.040f, 0.066f}, {-12.0f, 0.0f, 0.0f}),
           &kSteel);
    Append(d, Torus(0.011f, 0.0022f, kSteel, 10, 5), At({0.030f, 0.080f, 0.0f}, {0.0f, 90.0f, 0.0f}));
    return d;
}

Mesh::Data GrenadeShell() {
    Mesh::Data d;
    Turn(d,
         {{0.0f, -0.050f, kBrass},
          {0.0225f, -0.050f, kBrass},
          {0.0225f, -0.012f, kDark},
          {0.0230f, -0.012f, kOlive},
          {0.0230f, 0.004f, kYellow},
          {0.0230f, 0.010f, kOlive},
          {0.0215f, 0.024f, kOlive},
          {0.0170f, 0.037f, kOlive},
          {0.0090f, 0.046f, kSteel},
          {0.0f, 0.050f, kSteel}},
         14);
    return d;
}

Mesh::Data RocketShell() {
    Mesh::Data shell;
    Turn(shell,
         {{0.0f, -0.230f, kDark},
          {0.016f, -0.230f, kDark},
          {0.024f, -0.250f, kDark},
          {0.030f, -0.200f, kSteel},
          {0.030f, 0.040f, kDarkOlive},
          {0.045f, 0.095f, kOlive},
          {0.045f, 0.165f, kOlive},
          {0.032f, 0.215f, kOlive},
          {0.012f, 0.243f, kSteel},
          {0.0f, 0.250f, kSteel}},
         14);
    Mesh::Data d;
    const Mat4 forwardUp = glm::mat4_cast(engine::math::Euler(-90.0f, 0.0f, 0.0f));  // +Z turned to +Y
    Append(d, shell, forwardUp);
    // Four fins round the motor's tail.
    for (int i = 0; i < 4; ++i) {
        const Mat4 turn = glm::mat4_cast(engine::math::Euler(0.0f, 45.0f + 90.0f * static_cast<float>(i), 0.0f));
        Append(d, engine::primitives::Box({0.004f, 0.075f, 0.035f}), turn * At({0.0f, -0.165f, 0.045f}), &kDarkOlive);
    }
    return d;
}

}  // namespace

void AddProjectileMeshes(engine::AssetDatabase& assets) {
    struct Made {
        const char* name;
        Mesh::Data (*make)();
    };
    for (const Made& m : {Made{kBulletMesh, BulletSlug}, Made{kPelletMesh, ShotPellet}, Made{kGrenadeMesh, HandGrenade},
                          Made{kShellMesh, GrenadeShell}, Made{kRocketMesh, RocketShell}}) {
        std::string error;
        auto mesh = Mesh::Create(m.name, m.make(), error);
        // Built from constants: a failure is a fault here, and the templates naming it will say so.
        if (mesh) assets.Add<Mesh>(m.name, mesh);
    }
}

}  // namespace game
