#include "game/models/ModelKit.h"

#include <cmath>
#include <numbers>

#include "engine/render/Mesh.h"

namespace game::models {

namespace shapes = engine::shapes;

void Keep(Meshes& into, const std::string& name, MeshBuilder& builder) {
    std::string error;
    if (auto mesh = engine::Mesh::Create(name, builder.Take(), error)) into.push_back(std::move(mesh));
}

Mat4 IntoPart(Vec3 at, Vec3 eulerDegrees) { return glm::inverse(Place(at, eulerDegrees)); }

engine::Mesh::Data Tube(std::initializer_list<Vec4> points, Vec4 from, Vec4 to, int segments) {
    std::vector<TubePoint> path;
    const float last = static_cast<float>(points.size() > 1 ? points.size() - 1 : 1);
    for (const Vec4& p : points) {
        const float t = static_cast<float>(path.size()) / last;
        path.push_back({Vec3(p), p.w, from + (to - from) * t});
    }
    return shapes::Tube(path, segments);
}

engine::Mesh::Data Spike(Vec3 base, Vec3 tip, float radius, int segments) {
    const TubePoint path[] = {{base, radius}, {tip, 0.0f}};
    return shapes::Tube(path, segments);
}

engine::Mesh::Data Prism(std::initializer_list<Vec2> outline, float width) {
    const std::vector<Vec2> points(outline);
    return shapes::Prism(points, width);
}

namespace {

const Vec4 kSkin = Rgb(0.78f, 0.58f, 0.45f);
const Vec4 kSkinShade = Rgb(0.68f, 0.49f, 0.38f);
const Vec4 kSleeve = Rgb(0.22f, 0.27f, 0.18f);
const Vec4 kCuff = Rgb(0.14f, 0.16f, 0.12f);

// One finger curled round the Y axis at `radius`, from the palm's side (+X) round the front (+Z)
// to the far side, at height `y`.
engine::Mesh::Data Finger(float radius, float y, float thickness, float reachDegrees) {
    std::vector<TubePoint> path;
    for (int k = 0; k <= 6; ++k) {
        const float a = glm::radians(-25.0f + reachDegrees * static_cast<float>(k) / 6.0f);
        const float taper = 1.0f - 0.25f * static_cast<float>(k) / 6.0f;
        path.push_back({Vec3(radius * std::cos(a), y, radius * std::sin(a)), thickness * taper, kSkin});
    }
    return shapes::Tube(path, 8);
}

}  // namespace

void AddHand(MeshBuilder& into, const Grip& grip) {
    MeshBuilder hand;  // the right hand, in the grip's own space: its axis +Y, fingers round the front (+Z)
    const float finger = 0.0105f;
    const float around = grip.across * 0.5f + finger * 0.9f;
    for (int i = 0; i < 4; ++i) {
        const float y = 0.033f - 0.0215f * static_cast<float>(i);
        hand.Add(Finger(around, y, finger * (i == 3 ? 0.85f : 1.0f), grip.wrap), Vec3(0.0f), Vec4(1.0f));
    }
    // The palm lies along the grip's near side and wraps a little behind it.
    hand.Add(shapes::BeveledBox(Vec3(0.03f, 0.095f, 0.07f), 0.012f),
             Place(Vec3(around + 0.008f, -0.002f, -0.012f), Vec3(0.0f, -12.0f, 0.0f)), kSkinShade);
    // The thumb over the back of the grip to its far side, pointing forward; or along the back,
    // pointing up the grip (a fore-end held from below, its top left clear for the sights).
    if (grip.thumbOver)
        hand.Add(Tube({{around, 0.045f, -0.03f, 0.012f},
                       {0.0f, 0.055f, -around - 0.004f, 0.011f},
                       {-around - 0.002f, 0.052f, -0.01f, 0.0105f},
                       {-around, 0.05f, 0.02f, 0.009f}},
                      kSkin, kSkin, 6),
                 Vec3(0.0f), Vec4(1.0f));
    else
        hand.Add(Tube({{around * 0.75f, 0.03f, -around * 0.75f, 0.012f},
                       {0.0f, 0.05f, -around - 0.003f, 0.011f},
                       {0.0f, 0.085f, -around - 0.003f, 0.009f}},
                      kSkin, kSkin, 6),
                 Vec3(0.0f), Vec4(1.0f));
    hand.Add(shapes::Ellipsoid(Vec3(0.028f, 0.03f, 0.033f), 10, 6), Vec3(around + 0.006f, -0.045f, -0.035f),
             kSkinShade);  // the heel of the hand, toward the wrist

    const Mat4 place = Place(grip.at, grip.eulerDegrees, Vec3(grip.left ? -1.0f : 1.0f, 1.0f, 1.0f));
    into.Add(hand, place);
    // Wrist, forearm and sleeve, back toward the player along `forearm` (the mesh's space).
    const Vec3 wrist = Vec3(place * Vec4(around + 0.006f, -0.05f, -0.045f, 1.0f));
    const Vec3 along = glm::normalize(grip.forearm);
    into.Add(Tube({Vec4(wrist, 0.026f), Vec4(wrist + along * 0.1f, 0.03f), Vec4(wrist + along * 0.17f, 0.033f)}, kSkin,
                  kSkinShade, 10),
             Vec3(0.0f), Vec4(1.0f));
    into.Add(Tube({Vec4(wrist + along * 0.16f, 0.038f), Vec4(wrist + along * 0.18f, 0.04f)}, kCuff, kCuff, 10),
             Vec3(0.0f), Vec4(1.0f));
    into.Add(Tube({Vec4(wrist + along * 0.18f, 0.041f), Vec4(wrist + along * 0.45f, 0.05f)}, kSleeve, kSleeve, 10),
             Vec3(0.0f), Vec4(1.0f));
}

}  // namespace game::models
