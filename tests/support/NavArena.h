#pragma once
// Navigation ground made in code, for the navigation tests and benchmarks: quads and boxes as
// triangle lists ready for Navigation::Build, and the arenas both use.
#include <vector>

#include "engine/math/Math.h"

namespace test {

struct NavArena {
    std::vector<engine::Vec3> vertices;
    std::vector<int> triangles;

    // Two triangles, a-b-c and a-c-d.
    void Quad(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 d) {
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A block standing on the ground: its top and four sides (nothing walks its underside).
    void Box(engine::Vec3 center, engine::Vec3 half) {
        const engine::Vec3 lo = center - half, hi = center + half;
        Quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // top
        Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z});
        Quad({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
        Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});
        Quad({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
    }

    // A 30 x 30 m ground at y = 0 with a wall across the middle (x in [-0.5, 0.5], z in [-6, 6],
    // 2 m high) and a 1.5 m block at (8, 8) whose top nobody can climb to. The ground is wound
    // clockwise seen from above, the way Recast's own marking would reject.
    static NavArena Standard() {
        NavArena a;
        a.Quad({-15, 0, -15}, {15, 0, -15}, {15, 0, 15}, {-15, 0, 15});
        a.Box({0, 1, 0}, {0.5f, 1, 6});
        a.Box({8, 0.75f, 8}, {1.5f, 0.75f, 1.5f});
        return a;
    }

    // A 60 x 60 m ground wound counter-clockwise from above, as Recast expects, with a dozen box
    // obstacles in four columns and three rows: room for a crowd.
    static NavArena Field() {
        NavArena a;
        a.Quad({-30, 0, -30}, {-30, 0, 30}, {30, 0, 30}, {30, 0, -30});
        for (int i = 0; i < 12; ++i) {
            const float x = -20.0f + static_cast<float>(i % 4) * 13.0f;
            const float z = -15.0f + static_cast<float>(i / 4) * 15.0f;
            a.Box({x, 1.0f, z}, {1.0f + static_cast<float>(i % 3), 1.0f, 1.5f});
        }
        return a;
    }
};

}  // namespace test
