// Meshes made in code: every shape, placed any way (mirrored too), faces outward and encloses
// the volume it should, so the client may cull back faces of any of them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"

namespace {

using engine::Mesh;
using engine::MeshBuilder;
using engine::Place;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
namespace shapes = engine::shapes;

// The volume a closed surface encloses, by the divergence theorem: positive when every
// triangle faces outward, negative when they all face in.
double SignedVolume(const Mesh::Data& d) {
    double v = 0.0;
    for (std::size_t t = 0; t + 2 < d.indices.size(); t += 3) {
        const Vec3 a = d.positions[d.indices[t]], b = d.positions[d.indices[t + 1]], c = d.positions[d.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// How many triangles face against the normals at their corners (a shape's own ones).
int FacingInward(const Mesh::Data& d) {
    int wrong = 0;
    for (std::size_t t = 0; t + 2 < d.indices.size(); t += 3) {
        const std::uint32_t a = d.indices[t], b = d.indices[t + 1], c = d.indices[t + 2];
        const Vec3 face = glm::cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
        if (glm::dot(face, face) < 1e-14f) continue;  // a sliver at a pole or a point
        if (glm::dot(face, d.normals[a] + d.normals[b] + d.normals[c]) < 0.0f) ++wrong;
    }
    return wrong;
}

TEST(MeshBuilder, EveryShapeFacesOutAndEnclosesItsVolumePlacedAnyWay) {
    const float pi = std::numbers::pi_v<float>;
    // An L: a concave outline, 0.3 by 0.2 less a 0.2 by 0.1 corner.
    const Vec2 ell[] = {{0.0f, 0.0f}, {0.3f, 0.0f}, {0.3f, 0.1f}, {0.1f, 0.1f}, {0.1f, 0.2f}, {0.0f, 0.2f}};
    const Vec2 ellClockwise[] = {{0.0f, 0.0f}, {0.0f, 0.2f}, {0.1f, 0.2f}, {0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.0f}};
    const shapes::TubePoint bent[] = {{{0, 0, 0}, 0.1f}, {{0, 0.5f, 0}, 0.1f}, {{0.5f, 0.5f, 0}, 0.1f}};
    struct Case {
        const char* name;
        Mesh::Data shape;
        double volume;     // as built
        double tolerance;  // share of it, for the round shapes' facets
    };
    const Case cases[] = {
        {"box", engine::primitives::Box(Vec3(0.2f, 0.3f, 0.4f)), 0.024, 1e-4},
        {"concave prism", shapes::Prism(ell, 0.5f), 0.04 * 0.5, 1e-4},
        {"clockwise prism", shapes::Prism(ellClockwise, 0.5f), 0.04 * 0.5, 1e-4},
        {"frustum", shapes::Frustum(0.2f, 0.1f, 1.0f, 48), pi / 3.0 * (0.04 + 0.02 + 0.01), 0.01},
        {"cone", shapes::Frustum(0.2f, 0.0f, 1.0f, 48), pi / 3.0 * 0.04, 0.01},
        {"ellipsoid", shapes::Ellipsoid({0.3f, 0.2f, 0.1f}, 48, 32), 4.0 / 3.0 * pi * 0.006, 0.01},
        {"bent tube", shapes::Tube(bent, 48), 0.0, 0.0},  // its corner overlaps: only the sign is checked
        {"bevelled box", shapes::BeveledBox({0.2f, 0.3f, 0.4f}, 0.05f), 0.0, 0.0},
    };
    const struct {
        const char* name;
        engine::Mat4 place;
        double scale;  // of the volume
    } placements[] = {
        {"as made", engine::Mat4(1.0f), 1.0},
        {"turned and moved", Place({1, 2, 3}, {30, 60, 90}), 1.0},
        {"scaled unevenly", Place({0, 0, 0}, {0, 0, 0}, {2, 1, 0.5f}), 1.0},
        {"mirrored", Place({0, 0, 0}, {0, 45, 0}, {-1, 1, 1}), 1.0},
    };
    for (const Case& c : cases)
        for (const auto& p : placements) {
            SCOPED_TRACE(std::string(c.name) + ", " + p.name);
            MeshBuilder b;
            b.Add(c.shape, p.place, Vec4(1.0f));
            const Mesh::Data& d = b.Data();
            EXPECT_EQ(FacingInward(d), 0);
            const double volume = SignedVolume(d);
            EXPECT_GT(volume, 0.0) << "faces outward";
            const double expected = c.volume * std::abs(glm::determinant(glm::mat3(p.place)));
            if (c.volume > 0.0) {
                EXPECT_NEAR(volume, expected, expected * c.tolerance + 1e-9);
            }
            std::string error;
            EXPECT_TRUE(Mesh::Create(c.name, b.Take(), error)) << error;
        }
    // The bevelled box is the box less its cut edges and corners.
    const double bevelled = SignedVolume(shapes::BeveledBox({0.2f, 0.3f, 0.4f}, 0.05f));
    EXPECT_LT(bevelled, 0.024);
    EXPECT_GT(bevelled, 0.024 - 4 * 0.05 * 0.05 * 0.5 * (0.2 + 0.3 + 0.4));
}

// A shape's own colours (a tube's, point by point) are tinted by the colour it is added with;
// a builder added to another keeps its colours.
TEST(MeshBuilder, ColoursMultiplyAndCarryOver) {
    const shapes::TubePoint path[] = {{{0, 0, 0}, 0.1f, {1, 0, 0, 1}}, {{0, 1, 0}, 0.1f, {0, 1, 0, 1}}};
    MeshBuilder inner;
    inner.Add(shapes::Tube(path, 8), Vec3(0.0f), Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    inner.Add(engine::primitives::Box(), Vec3(0.0f), Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    MeshBuilder outer;
    outer.Add(inner, Place({0, 5, 0}));
    const Mesh::Data& d = outer.Data();
    ASSERT_EQ(d.colors.size(), d.positions.size());
    EXPECT_EQ(d.colors.front(), Vec4(0.5f, 0.0f, 0.0f, 1.0f)) << "the tube's first ring, tinted";
    EXPECT_EQ(d.colors.back(), Vec4(0.2f, 0.4f, 0.6f, 1.0f)) << "the box, which had no colours";
    EXPECT_FLOAT_EQ(d.positions.front().y, 5.0f);
}

}  // namespace
