// The bosses that must read at a glance: the devil's horns, bat wings and tail, the bull's horns
// and hump, the rhino's horn and bulk. Each part is made in the space of the template's "Mesh"
// object that draws it (see the templates for where those sit on the animated bones).
#include <cmath>

#include "engine/render/Mesh.h"
#include "game/models/ModelBank.h"
#include "game/models/ModelKit.h"

namespace game::models {
namespace {

namespace shapes = engine::shapes;

engine::Mesh::Data Egg(Vec3 radii) { return shapes::Ellipsoid(radii, 14, 8); }
engine::Mesh::Data SmallEgg(Vec3 radii) { return shapes::Ellipsoid(radii, 8, 5); }

const Mat4 kMirror = Place(Vec3(0.0f), Vec3(0.0f), Vec3(-1.0f, 1.0f, 1.0f));

// --- The devil -----------------------------------------------------------------------------------

const Vec4 kDevilSkin = Rgb(0.62f, 0.08f, 0.06f);
const Vec4 kDevilShade = Rgb(0.46f, 0.05f, 0.04f);
const Vec4 kDevilDark = Rgb(0.13f, 0.04f, 0.04f);
const Vec4 kDevilHorn = Rgb(0.32f, 0.22f, 0.16f);
const Vec4 kDevilHornTip = Rgb(0.07f, 0.05f, 0.04f);
const Vec4 kDevilMembrane = Rgb(0.3f, 0.05f, 0.05f);

// Torso and tail, about the middle of the chest; the pelvis is 0.38 below, the ground 1.68.
void DevilTorso(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.25f, 0.2f, 0.15f}), Vec3(0.0f, 0.12f, 0.01f), kDevilSkin);
    for (const float x : {-0.1f, 0.1f}) b.Add(Egg({0.11f, 0.08f, 0.06f}), Vec3(x, 0.14f, 0.09f), kDevilSkin);
    b.Add(Egg({0.16f, 0.17f, 0.12f}), Vec3(0.0f, -0.16f, 0.01f), kDevilShade);
    for (int row = 0; row < 3; ++row)
        for (const float x : {-0.045f, 0.045f})
            b.Add(shapes::BeveledBox({0.07f, 0.06f, 0.03f}, 0.012f),
                  Vec3(x, -0.06f - 0.08f * static_cast<float>(row), 0.115f - 0.01f * static_cast<float>(row)),
                  kDevilShade);
    b.Add(Egg({0.18f, 0.1f, 0.13f}), Vec3(0.0f, -0.36f, 0.0f), kDevilDark);
    for (const float x : {-0.25f, 0.25f}) b.Add(Egg({0.1f, 0.09f, 0.1f}), Vec3(x, 0.27f, 0.0f), kDevilSkin);
    b.Add(shapes::Frustum(0.08f, 0.065f, 0.14f), Vec3(0.0f, 0.3f, 0.0f), kDevilSkin);
    // A row of spikes down the back.
    for (int i = 0; i < 5; ++i) {
        const float y = 0.28f - 0.12f * static_cast<float>(i);
        b.Add(Spike({0.0f, y, -0.12f}, {0.0f, y + 0.06f, -0.23f}, 0.025f), Vec3(0.0f), kDevilDark);
    }
    // The tail: down from the pelvis, sweeping back and curling up, ending in a spade.
    b.Add(Tube({{0.0f, -0.38f, -0.1f, 0.05f},
                {0.0f, -0.55f, -0.3f, 0.04f},
                {0.0f, -0.85f, -0.5f, 0.032f},
                {0.0f, -1.15f, -0.65f, 0.026f},
                {0.0f, -1.35f, -0.85f, 0.02f},
                {0.0f, -1.38f, -1.1f, 0.016f},
                {0.0f, -1.25f, -1.3f, 0.013f}},
               kDevilSkin, kDevilShade, 8),
          Vec3(0.0f), Vec4(1.0f));
    const Vec2 end(-1.3f, -1.25f), way = glm::normalize(Vec2(-0.2f, 0.13f)), side(-way.y, way.x);
    b.Add(Prism({end + way * 0.17f, end + way * 0.02f + side * 0.08f, end - way * 0.03f + side * 0.03f,
                 end - way * 0.0f, end - way * 0.03f - side * 0.03f, end + way * 0.02f - side * 0.08f},
                0.02f),
          Vec3(0.0f), kDevilDark);
    Keep(out, "DevilTorso", b);
}

// The head about its middle: face toward +Z.
void DevilHead(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.13f, 0.15f, 0.14f}), Vec3(0.0f, 0.02f, -0.01f), kDevilSkin);
    b.Add(Egg({0.1f, 0.08f, 0.1f}), Vec3(0.0f, -0.07f, 0.04f), kDevilSkin);
    b.Add(Tube({{0.0f, -0.12f, 0.09f, 0.035f}, {0.0f, -0.2f, 0.11f, 0.016f}, {0.0f, -0.27f, 0.1f, 0.0f}}, kDevilDark,
               kDevilDark, 8),
          Vec3(0.0f), Vec4(1.0f));  // the pointed beard
    for (const float s : {-1.0f, 1.0f}) {
        // Brows in a frown, and ears swept back to points.
        b.Add(shapes::BeveledBox({0.11f, 0.03f, 0.045f}, 0.01f), Place({s * 0.05f, 0.06f, 0.115f}, {0, 0, s * 16.0f}),
              kDevilShade);
        b.Add(Tube({{s * 0.11f, 0.02f, -0.01f, 0.032f},
                    {s * 0.19f, 0.07f, -0.05f, 0.013f},
                    {s * 0.25f, 0.11f, -0.09f, 0.0f}},
                   kDevilSkin, kDevilShade, 6),
              Vec3(0.0f), Vec4(1.0f));
        b.Add(Spike({s * 0.025f, -0.07f, 0.132f}, {s * 0.022f, -0.11f, 0.135f}, 0.008f, 6), Vec3(0.0f),
              Rgb(0.95f, 0.92f, 0.85f));  // fangs
    }
    b.Add(SmallEgg({0.025f, 0.035f, 0.03f}), Vec3(0.0f, 0.0f, 0.14f), kDevilSkin);
    b.Add(shapes::BeveledBox({0.09f, 0.014f, 0.02f}, 0.005f), Vec3(0.0f, -0.065f, 0.128f), Rgb(0.08f, 0.02f, 0.02f));
    Keep(out, "DevilHead", b);
}

void DevilEyes(Meshes& out) {
    MeshBuilder b;
    for (const float s : {-1.0f, 1.0f})
        b.Add(shapes::BeveledBox({0.05f, 0.018f, 0.02f}, 0.006f),
              Place({s * 0.05f, -0.012f, 0.005f}, {0, 0, -s * 15.0f}), Rgb(1.0f, 0.85f, 0.15f));
    Keep(out, "DevilEyes", b);
}

// The left horn, from the skull up, out and back to a point: the right one is its mirror.
engine::Mesh::Data DevilHorn() {
    return Tube({{0.01f, -0.11f, 0.0f, 0.042f},
                 {-0.01f, -0.02f, -0.01f, 0.038f},
                 {-0.05f, 0.06f, -0.03f, 0.03f},
                 {-0.1f, 0.12f, -0.06f, 0.022f},
                 {-0.13f, 0.19f, -0.08f, 0.014f},
                 {-0.13f, 0.26f, -0.07f, 0.006f},
                 {-0.11f, 0.31f, -0.05f, 0.0f}},
                kDevilHorn, kDevilHornTip, 8);
}

// An arm from the shoulder (+0.3) to the clawed hand (below -0.3).
void DevilArm(Meshes& out) {
    MeshBuilder b;
    b.Add(Tube({{0.0f, 0.3f, 0.0f, 0.075f},
                {0.0f, 0.05f, 0.0f, 0.06f},
                {0.0f, -0.02f, 0.01f, 0.055f},
                {0.0f, -0.22f, 0.03f, 0.05f},
                {0.0f, -0.28f, 0.03f, 0.04f}},
               kDevilSkin, kDevilSkin, 10),
          Vec3(0.0f), Vec4(1.0f));
    b.Add(Egg({0.075f, 0.12f, 0.075f}), Vec3(0.0f, 0.14f, 0.02f), kDevilSkin);
    b.Add(Egg({0.06f, 0.1f, 0.06f}), Vec3(0.0f, -0.12f, 0.03f), kDevilShade);
    b.Add(Spike({0.0f, -0.02f, -0.04f}, {0.0f, 0.0f, -0.13f}, 0.02f), Vec3(0.0f), kDevilDark);
    b.Add(Egg({0.045f, 0.055f, 0.035f}), Vec3(0.0f, -0.33f, 0.035f), kDevilSkin);
    for (const float x : {-0.03f, -0.01f, 0.01f, 0.03f})
        b.Add(Tube({{x, -0.36f, 0.05f, 0.012f}, {x * 1.2f, -0.42f, 0.08f, 0.008f}, {x * 1.3f, -0.46f, 0.125f, 0.0f}},
                   kDevilDark, kDevilDark, 6),
              Vec3(0.0f), Vec4(1.0f));
    Keep(out, "DevilArm", b);
}

// The left bat wing in its bone's space (the root at the origin, spreading toward -X); the mesh
// object sits at (-0.6, 0, -0.1) in that space.
MeshBuilder DevilWing() {
    MeshBuilder w;
    const Vec3 wrist(-0.5f, 0.38f, -0.04f);
    w.Add(Tube({{0.0f, 0.0f, 0.0f, 0.035f}, {-0.25f, 0.2f, -0.02f, 0.03f}, Vec4(wrist, 0.022f)}, kDevilDark, kDevilDark,
               8),
          Vec3(0.0f), Vec4(1.0f));
    w.Add(Spike(wrist, wrist + Vec3(0.02f, 0.1f, 0.01f), 0.016f), Vec3(0.0f), kDevilDark);
    const Vec3 tips[] = {
        {-1.2f, 0.42f, -0.06f}, {-1.15f, 0.0f, -0.06f}, {-0.95f, -0.35f, -0.05f}, {-0.6f, -0.5f, -0.04f}};
    for (const Vec3& tip : tips)
        w.Add(Tube({Vec4(wrist, 0.014f), Vec4((wrist + tip) * 0.5f, 0.011f), Vec4(tip, 0.005f)}, kDevilDark, kDevilDark,
                   6),
              Vec3(0.0f), Vec4(1.0f));
    // The membrane between the bones, scalloped between the finger tips: an outline in the
    // wing's (x, y) plane, turned from the prism's (z, y).
    const engine::Mesh::Data membrane = Prism({{0.0f, 0.02f},
                                               {-0.5f, 0.38f},
                                               {-1.2f, 0.42f},
                                               {-0.98f, 0.2f},
                                               {-1.15f, 0.0f},
                                               {-0.92f, -0.1f},
                                               {-0.95f, -0.35f},
                                               {-0.72f, -0.3f},
                                               {-0.6f, -0.5f},
                                               {-0.35f, -0.32f},
                                               {-0.05f, -0.28f}},
                                              0.012f);
    w.Add(membrane, Place({0.0f, 0.0f, -0.045f}, {0.0f, 90.0f, 0.0f}), kDevilMembrane);
    return w;
}

// A goat's leg from the hip (+0.65) to the hoof on the ground (-0.65).
void DevilLeg(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.1f, 0.24f, 0.11f}), Vec3(0.0f, 0.42f, 0.03f), kDevilSkin);
    b.Add(Tube({{0.0f, 0.62f, 0.0f, 0.09f},
                {0.0f, 0.18f, 0.08f, 0.065f},
                {0.0f, -0.3f, -0.1f, 0.05f},
                {0.0f, -0.55f, -0.02f, 0.04f},
                {0.0f, -0.6f, 0.0f, 0.042f}},
               kDevilSkin, kDevilDark, 10),
          Vec3(0.0f), Vec4(1.0f));
    b.Add(Egg({0.07f, 0.16f, 0.07f}), Vec3(0.0f, -0.12f, -0.03f), Rgb(0.2f, 0.07f, 0.05f));
    b.Add(shapes::Frustum(0.06f, 0.045f, 0.07f, 10), Vec3(0.0f, -0.65f, 0.02f), Rgb(0.06f, 0.05f, 0.05f));
    b.Add(shapes::BeveledBox({0.008f, 0.05f, 0.05f}, 0.002f), Vec3(0.0f, -0.625f, 0.06f), Rgb(0.02f, 0.02f, 0.02f));
    Keep(out, "DevilLeg", b);
}

// --- The bull ------------------------------------------------------------------------------------

const Vec4 kBullHide = Rgb(0.24f, 0.14f, 0.08f);
const Vec4 kBullDark = Rgb(0.16f, 0.09f, 0.05f);
const Vec4 kBullMuzzle = Rgb(0.42f, 0.31f, 0.26f);
const Vec4 kHornBase = Rgb(0.88f, 0.83f, 0.7f);
const Vec4 kHornTip = Rgb(0.2f, 0.17f, 0.14f);

// The body about its middle, head end toward +Z: deep chest, a hump over the shoulders.
void BullBody(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.43f, 0.45f, 0.62f}), Vec3(0.0f, 0.0f, 0.3f), kBullHide);
    b.Add(Egg({0.37f, 0.4f, 0.5f}), Vec3(0.0f, 0.03f, -0.45f), kBullHide);
    b.Add(Egg({0.3f, 0.3f, 0.44f}), Vec3(0.0f, 0.4f, 0.42f), kBullDark);  // the hump
    b.Add(Egg({0.3f, 0.34f, 0.3f}), Vec3(0.0f, 0.15f, 0.85f), kBullDark);
    b.Add(Egg({0.15f, 0.2f, 0.22f}), Vec3(0.0f, -0.3f, 0.75f), kBullHide);  // the dewlap
    for (const float s : {-1.0f, 1.0f}) {
        b.Add(Egg({0.14f, 0.25f, 0.22f}), Vec3(s * 0.3f, -0.1f, 0.55f), kBullHide);
        b.Add(Egg({0.14f, 0.28f, 0.22f}), Vec3(s * 0.25f, -0.1f, -0.6f), kBullHide);
    }
    Keep(out, "BullBody", b);
}

void BullHead(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.22f, 0.22f, 0.26f}), Vec3(0.0f, 0.05f, 0.0f), kBullHide);
    b.Add(Egg({0.17f, 0.14f, 0.14f}), Vec3(0.0f, -0.1f, 0.24f), kBullMuzzle);
    b.Add(Egg({0.15f, 0.06f, 0.12f}), Vec3(0.0f, 0.22f, -0.02f), kBullDark);  // the curly poll
    for (const float s : {-1.0f, 1.0f}) {
        b.Add(SmallEgg({0.025f, 0.02f, 0.015f}), Vec3(s * 0.06f, -0.08f, 0.37f), Rgb(0.06f, 0.04f, 0.04f));
        b.Add(Egg({0.09f, 0.04f, 0.05f}), Place({s * 0.25f, 0.1f, -0.1f}, {0.0f, 0.0f, s * -15.0f}), kBullHide);
    }
    // The ring through the nose.
    std::vector<TubePoint> ring;
    for (int k = 0; k <= 16; ++k) {
        const float a = glm::radians(22.5f * static_cast<float>(k));
        ring.push_back({Vec3(0.0f, -0.17f + 0.045f * std::cos(a), 0.35f + 0.045f * std::sin(a)), 0.008f});
    }
    b.Add(shapes::Tube(ring, 6), Vec3(0.0f), Rgb(0.85f, 0.7f, 0.25f));
    Keep(out, "BullHead", b);
}

void BullEyes(Meshes& out) {
    MeshBuilder b;
    for (const float s : {-1.0f, 1.0f})
        b.Add(SmallEgg({0.035f, 0.03f, 0.03f}), Vec3(s * 0.15f, -0.035f, -0.15f), Rgb(0.95f, 0.12f, 0.05f));
    Keep(out, "BullEyes", b);
}

// The left horn in its socket's space (the mesh object is rolled 20 degrees in it): out from the
// skull, then forward and up to a point.
engine::Mesh::Data BullHorn() {
    return Tube({{0.14f, -0.07f, 0.0f, 0.055f},
                 {0.0f, -0.04f, 0.02f, 0.05f},
                 {-0.14f, -0.02f, 0.07f, 0.04f},
                 {-0.24f, 0.05f, 0.16f, 0.03f},
                 {-0.28f, 0.15f, 0.24f, 0.018f},
                 {-0.27f, 0.23f, 0.28f, 0.0f}},
                kHornBase, kHornTip, 10);
}

// From the root (the tail bone's origin, 0.315 ahead of the mesh) hanging to a tuft.
void BullTail(Meshes& out) {
    MeshBuilder tail;
    tail.Add(Tube({{0.0f, 0.0f, 0.0f, 0.035f},
                   {0.0f, -0.05f, -0.12f, 0.03f},
                   {0.0f, -0.2f, -0.22f, 0.022f},
                   {0.0f, -0.45f, -0.26f, 0.016f},
                   {0.0f, -0.65f, -0.25f, 0.014f}},
                  kBullHide, kBullDark, 8),
             Vec3(0.0f), Vec4(1.0f));
    tail.Add(SmallEgg({0.045f, 0.1f, 0.045f}), Vec3(0.0f, -0.74f, -0.25f), Rgb(0.1f, 0.06f, 0.04f));
    MeshBuilder b;
    b.Add(tail, Place({0.0f, 0.0f, 0.315f}));
    Keep(out, "BullTail", b);
}

// A leg from the body (+0.325) to the hoof (-0.325).
void BullLeg(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.12f, 0.2f, 0.14f}), Vec3(0.0f, 0.2f, 0.0f), kBullHide);
    b.Add(Tube({{0.0f, 0.32f, 0.0f, 0.1f},
                {0.0f, 0.05f, 0.0f, 0.075f},
                {0.0f, -0.02f, 0.01f, 0.07f},
                {0.0f, -0.2f, 0.0f, 0.05f},
                {0.0f, -0.26f, 0.02f, 0.055f},
                {0.0f, -0.28f, 0.03f, 0.05f}},
               kBullHide, kBullDark, 10),
          Vec3(0.0f), Vec4(1.0f));
    b.Add(shapes::Frustum(0.065f, 0.055f, 0.05f, 10), Vec3(0.0f, -0.325f, 0.035f), Rgb(0.07f, 0.06f, 0.05f));
    Keep(out, "BullLeg", b);
}

// --- The rhino -----------------------------------------------------------------------------------

const Vec4 kRhinoHide = Rgb(0.47f, 0.46f, 0.44f);
const Vec4 kRhinoFold = Rgb(0.33f, 0.32f, 0.3f);
const Vec4 kRhinoHorn = Rgb(0.64f, 0.6f, 0.52f);
const Vec4 kRhinoHornTip = Rgb(0.42f, 0.39f, 0.33f);

// The body about its middle: a barrel of a body with a hump over the shoulders, folds of hide.
void RhinoBody(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.56f, 0.5f, 1.0f}), Vec3(0.0f), kRhinoHide);
    b.Add(Egg({0.45f, 0.3f, 0.5f}), Vec3(0.0f, 0.28f, 0.45f), kRhinoHide);
    b.Add(Egg({0.5f, 0.35f, 0.5f}), Vec3(0.0f, 0.18f, -0.55f), kRhinoHide);
    b.Add(Egg({0.5f, 0.36f, 0.85f}), Vec3(0.0f, -0.2f, 0.0f), kRhinoHide);
    b.Add(Egg({0.42f, 0.42f, 0.35f}), Vec3(0.0f, 0.05f, 0.9f), kRhinoHide);
    b.Add(Egg({0.6f, 0.55f, 0.05f}), Vec3(0.0f, 0.04f, 0.3f), kRhinoFold);
    b.Add(Egg({0.57f, 0.52f, 0.05f}), Vec3(0.0f, 0.06f, -0.38f), kRhinoFold);
    b.Add(Egg({0.46f, 0.46f, 0.04f}), Vec3(0.0f, 0.05f, 0.76f), kRhinoFold);
    Keep(out, "RhinoBody", b);
}

void RhinoHead(Meshes& out) {
    MeshBuilder b;
    b.Add(Tube({{0.0f, 0.08f, -0.45f, 0.3f},
                {0.0f, 0.05f, -0.15f, 0.28f},
                {0.0f, 0.0f, 0.15f, 0.22f},
                {0.0f, -0.05f, 0.35f, 0.17f},
                {0.0f, -0.07f, 0.45f, 0.14f}},
               kRhinoHide, kRhinoHide, 12),
          Vec3(0.0f), Vec4(1.0f));
    b.Add(Egg({0.15f, 0.08f, 0.15f}), Vec3(0.0f, -0.15f, 0.3f), kRhinoFold);
    for (const float s : {-1.0f, 1.0f})
        b.Add(
            Tube(
                {{s * 0.15f, 0.25f, -0.35f, 0.05f}, {s * 0.2f, 0.38f, -0.38f, 0.03f}, {s * 0.21f, 0.45f, -0.37f, 0.0f}},
                kRhinoHide, kRhinoFold, 8),
            Vec3(0.0f), Vec4(1.0f));
    // The second, smaller horn behind the great one.
    b.Add(Tube({{0.0f, 0.22f, 0.06f, 0.06f}, {0.0f, 0.31f, 0.03f, 0.035f}, {0.0f, 0.38f, -0.01f, 0.0f}}, kRhinoHorn,
               kRhinoHornTip, 10),
          Vec3(0.0f), Vec4(1.0f));
    Keep(out, "RhinoHead", b);
}

void RhinoEyes(Meshes& out) {
    MeshBuilder b;
    for (const float s : {-1.0f, 1.0f})
        b.Add(SmallEgg({0.03f, 0.025f, 0.03f}), Vec3(s * 0.225f, -0.1f, -0.35f), Rgb(0.9f, 0.1f, 0.05f));
    Keep(out, "RhinoEyes", b);
}

// The great horn on the snout, made in the head's space and put in its mesh object's (which sits
// at (0, 0.2, 0.75) leaning back 25 degrees).
void RhinoHorn(Meshes& out) {
    MeshBuilder horn;
    horn.Add(Tube({{0.0f, -0.06f, 0.73f, 0.1f},
                   {0.0f, 0.1f, 0.77f, 0.075f},
                   {0.0f, 0.25f, 0.75f, 0.05f},
                   {0.0f, 0.38f, 0.69f, 0.03f},
                   {0.0f, 0.48f, 0.6f, 0.012f},
                   {0.0f, 0.52f, 0.55f, 0.0f}},
                  kRhinoHorn, kRhinoHornTip, 12),
             Vec3(0.0f), Vec4(1.0f));
    MeshBuilder b;
    b.Add(horn, IntoPart({0.0f, 0.2f, 0.75f}, {-25.0f, 0.0f, 0.0f}));
    Keep(out, "RhinoHorn", b);
}

void RhinoTail(Meshes& out) {
    MeshBuilder tail;
    tail.Add(Tube({{0.0f, 0.0f, 0.0f, 0.04f},
                   {0.0f, -0.1f, -0.1f, 0.03f},
                   {0.0f, -0.3f, -0.15f, 0.02f},
                   {0.0f, -0.45f, -0.15f, 0.012f}},
                  kRhinoHide, kRhinoFold, 8),
             Vec3(0.0f), Vec4(1.0f));
    tail.Add(SmallEgg({0.03f, 0.06f, 0.03f}), Vec3(0.0f, -0.5f, -0.15f), Rgb(0.2f, 0.19f, 0.18f));
    MeshBuilder b;
    b.Add(tail, Place({0.0f, 0.0f, 0.345f}));
    Keep(out, "RhinoTail", b);
}

// A pillar of a leg from the body (+0.375) to a broad three-toed foot (-0.375).
void RhinoLeg(Meshes& out) {
    MeshBuilder b;
    b.Add(Egg({0.19f, 0.22f, 0.2f}), Vec3(0.0f, 0.22f, 0.0f), kRhinoHide);
    b.Add(Tube({{0.0f, 0.36f, 0.0f, 0.17f},
                {0.0f, 0.05f, 0.0f, 0.14f},
                {0.0f, -0.25f, 0.0f, 0.13f},
                {0.0f, -0.34f, 0.0f, 0.15f},
                {0.0f, -0.375f, 0.0f, 0.15f}},
               kRhinoHide, kRhinoFold, 12),
          Vec3(0.0f), Vec4(1.0f));
    b.Add(Egg({0.16f, 0.03f, 0.16f}), Vec3(0.0f, 0.02f, 0.0f), kRhinoFold);
    for (const float x : {-0.075f, 0.0f, 0.075f})
        b.Add(SmallEgg({0.045f, 0.03f, 0.04f}), Vec3(x, -0.35f, 0.125f), Rgb(0.25f, 0.23f, 0.2f));
    Keep(out, "RhinoLeg", b);
}

}  // namespace

Meshes DevilMeshes() {
    Meshes out;
    DevilTorso(out);
    DevilHead(out);
    DevilEyes(out);
    MeshBuilder left, right;
    left.Add(DevilHorn(), Vec3(0.0f), Vec4(1.0f));
    right.Add(DevilHorn(), kMirror, Vec4(1.0f));
    Keep(out, "DevilHornLeft", left);
    Keep(out, "DevilHornRight", right);
    DevilArm(out);
    // Each wing's mesh object sits 0.6 out along its bone and 0.1 back.
    MeshBuilder leftWing, rightWing;
    leftWing.Add(DevilWing(), Place({0.6f, 0.0f, 0.1f}));
    rightWing.Add(DevilWing(), Place({-0.6f, 0.0f, 0.1f}) * kMirror);
    Keep(out, "DevilWingLeft", leftWing);
    Keep(out, "DevilWingRight", rightWing);
    DevilLeg(out);
    return out;
}

Meshes BullMeshes() {
    Meshes out;
    BullBody(out);
    BullHead(out);
    BullEyes(out);
    MeshBuilder left, right;
    left.Add(BullHorn(), IntoPart(Vec3(0.0f), {0.0f, 0.0f, 20.0f}), Vec4(1.0f));
    right.Add(BullHorn(), IntoPart(Vec3(0.0f), {0.0f, 0.0f, -20.0f}) * kMirror, Vec4(1.0f));
    Keep(out, "BullHornLeft", left);
    Keep(out, "BullHornRight", right);
    BullTail(out);
    BullLeg(out);
    return out;
}

Meshes RhinoMeshes() {
    Meshes out;
    RhinoBody(out);
    RhinoHead(out);
    RhinoEyes(out);
    RhinoHorn(out);
    RhinoTail(out);
    RhinoLeg(out);
    return out;
}

}  // namespace game::models
