#pragma once
// What the model families share: colours, the shapes they are made of, and turning a builder
// into a named mesh.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/MeshBuilder.h"
#include "game/models/ModelBank.h"

namespace game::models {

using engine::Mat4;
using engine::MeshBuilder;
using engine::Place;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::shapes::TubePoint;

inline Vec4 Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Builds the mesh `name` from `builder`; a shape that does not make a mesh is a fault in this
// code, which the bank's test finds (the name is then missing).
void Keep(Meshes& into, const std::string& name, MeshBuilder& builder);

// The inverse of a part object's local pose: what is authored in its parent's space, placed by
// this, lands in the part's own.
Mat4 IntoPart(Vec3 at, Vec3 eulerDegrees = Vec3(0.0f));

// A tube through `points` ({x, y, z, radius}), its colour running from `from` at the first
// point to `to` at the last.
engine::Mesh::Data Tube(std::initializer_list<Vec4> points, Vec4 from, Vec4 to, int segments = 10);
// A cone (a spike, a claw, a fang) from `base` of `radius` to a point at `tip`.
engine::Mesh::Data Spike(Vec3 base, Vec3 tip, float radius, int segments = 8);

// The outline of a prism from a list of (z, y) points.
engine::Mesh::Data Prism(std::initializer_list<Vec2> outline, float width);

// Where a hand closes, in the space of the mesh it is added to.
struct Grip {
    Vec3 at;                            // on the grip's axis, level with the middle finger
    Vec3 eulerDegrees{0.0f};            // turns the hand's axis (+Y, thumb end) and front (+Z, the fingers' side)
    bool left = false;                  // a left hand: the right one mirrored
    float across = 0.032f;              // how thick a grip the fingers close round, metres
    Vec3 forearm{0.3f, -0.4f, -0.86f};  // the way the forearm runs from the wrist
    float wrap = 215.0f;                // degrees the fingers reach round the grip from the palm
    bool thumbOver = true;              // the thumb round the back to the far side (a pistol grip), or along the back
};
// A gloved hand closed round a grip with its forearm and sleeve running back toward the player,
// built in the grip's space: palm, four curled fingers, thumb over the top, wrist, sleeve.
void AddHand(MeshBuilder& into, const Grip& grip);

}  // namespace game::models
