/*
 * Gives box, sphere, capsule and mesh colliders their geometry: world bounds, nearest points and
 * triangle lists. The public queries in Collider take a ShapeFrame from the current transform and
 * pass it to the shape's virtual Local methods, which apply frame.scale to their own sizes.
 * Nearest points and triangles are worked out in the unscaled, rotated frame around the shape's
 * centre and converted by the base class, while LocalBounds answers in world space directly. The
 * lifecycle methods only forward to the PhysicsWorld, which owns the collider's proxy.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr int kSphereRings = 4;  // coarse on purpose: the navigation mesh needs outlines, not curves
constexpr int kSphereSegments = 8;

// World axis-aligned box around a rotated one. Column r[axis] is where a local axis points, so
// summing the absolute columns times the half extents gives the furthest reach along each world
// axis. Half extents (2, 1, 1) turned 90 degrees about Y become (1, 1, 2).
Bounds OrientedBoxBounds(const ShapeFrame& frame, Vec3 center, Vec3 halfExtents) {
    const glm::mat3 r = glm::mat3_cast(frame.rotation);
    Vec3 extents{0.0f};
    for (int axis = 0; axis < 3; ++axis) extents += glm::abs(r[axis]) * halfExtents[axis];
    return {frame.ToWorld(center), extents};
}

// The order of the corners is the winding, so callers must pass them so that (b - a) x (c - a)
// points outward.
void PushTriangle(std::vector<Vec3>& out, Vec3 a, Vec3 b, Vec3 c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// A closed latitude-longitude mesh of a capsule along +Y (a sphere when halfSegment is 0).
void RoundTriangles(std::vector<Vec3>& out, float radius, float halfSegment, const glm::mat3& toAxis) {
    // Segment kSphereSegments is a full turn and lands on segment 0 again, up to rounding, so the
    // last column of quads meets the first.
    auto at = [&](int ring, int segment) {
        // Rings run from the top pole (0) to the bottom pole (2 * kSphereRings).
        const float theta = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(2 * kSphereRings);
        const float phi = glm::two_pi<float>() * static_cast<float>(segment) / static_cast<float>(kSphereSegments);
        Vec3 p{radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
               radius * std::sin(theta) * std::sin(phi)};
        p.y += ring <= kSphereRings ? halfSegment : -halfSegment;
        return toAxis * p;
    };
    for (int ring = 0; ring < 2 * kSphereRings; ++ring) {
        for (int s = 0; s < kSphereSegments; ++s) {
            const Vec3 a = at(ring, s), b = at(ring, s + 1), c = at(ring + 1, s), d = at(ring + 1, s + 1);
            // Seen from outside, going down the rings and around in -phi keeps the winding outward.
            if (ring != 0) PushTriangle(out, a, b, c);
            // At the poles two corners of the quad coincide, so the first ring leaves out one
            // triangle and the last ring the other. A sphere gets 8 x 8 x 2 - 16 = 112 triangles.
            if (ring != 2 * kSphereRings - 1) PushTriangle(out, b, d, c);
        }
        if (ring == kSphereRings - 1 && halfSegment > 0.0f) {
            // The cylinder between the two caps.
            for (int s = 0; s < kSphereSegments; ++s) {
                const Vec3 a = at(kSphereRings, s), b = at(kSphereRings, s + 1);
                // The corner a is already turned by toAxis, so the offset along the capsule must
                // be turned as well.
                const Vec3 c = a + toAxis * Vec3(0.0f, -2.0f * halfSegment, 0.0f);
                const Vec3 d = b + toAxis * Vec3(0.0f, -2.0f * halfSegment, 0.0f);
                PushTriangle(out, a, b, c);
                PushTriangle(out, b, d, c);
            }
        }
    }
}

glm::mat3 AxisBasis(CapsuleAxis axis) {
    // Columns map the capsule's own +Y onto its direction axis, keeping a right-handed frame.
    switch (axis) {
        // The second column is the image of +Y, here +X. The first column is -Y rather than +Y to
        // keep the determinant at +1; a mirrored basis would turn every triangle inside out.
        case CapsuleAxis::X: return glm::mat3(Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1));
        case CapsuleAxis::Z: return glm::mat3(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0));
        case CapsuleAxis::Y: break;
    }
    return glm::mat3(1.0f);
}

float MaxComponent(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

}  // namespace

// --- Collider ------------------------------------------------------------------------------

const TypeInfo& Collider::Reflect() {
    // Built on the first call and shared from then on; calling the base's Reflect inside the
    // initializer makes sure the base's info exists first.
    static const auto info = TypeInfo::For<Collider>("Collider")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("isTrigger", &Collider::isTrigger)
                                 .Field("center", &Collider::center)
                                 .Field("walkable", &Collider::walkable);
    return info;
}

// PrepareCollider comes once at the start and ForgetCollider at the end, while the add and remove
// pair follows the collider being switched on and off in between.
void Collider::Awake() { World().Physics().PrepareCollider(*this); }
void Collider::OnEnable() { World().Physics().AddCollider(*this); }
void Collider::OnDisable() { World().Physics().RemoveCollider(*this); }
void Collider::OnDestroy() { World().Physics().ForgetCollider(*this); }

ShapeFrame Collider::Frame() const {
    const Transform& t = GetTransform();
    const Vec3 scale = t.LossyScale();
    ShapeFrame frame;
    frame.rotation = t.Rotation();
    frame.scale = glm::abs(scale);
    // The centre uses the signed scale but the sizes use its absolute value. With scale (-2, 1, 1)
    // and centre (1, 0, 0) the shape moves to -2 on the object's X, the mirrored side, while
    // frame.scale stays (2, 1, 1) so extents and radii cannot turn negative.
    frame.origin = t.Position() + frame.rotation * (center * scale);
    return frame;
}

Bounds Collider::GetBounds() const {
    const ShapeFrame frame = Frame();
    // Despite its name, LocalBounds returns a world-space box, so the result must not go through
    // ToWorld again.
    return LocalBounds(frame);
}

Vec3 Collider::ClosestPoint(Vec3 point) const {
    const ShapeFrame frame = Frame();
    // One frame serves both conversions, so the answer comes back through the same pose the point
    // went in by. Neither conversion scales, so distances in the local frame are world distances.
    return frame.ToWorld(LocalClosestPoint(frame, frame.ToLocal(point)));
}

Vec3 Collider::LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const {
    // Shapes without an exact answer use their bounds.
    const Bounds b = LocalBounds(frame);
    // The bounds are aligned to the world axes, so the clamp has to happen in world space before
    // going back to the local frame. MeshCollider relies on this, so its nearest point lies on or
    // in its bounding box and not necessarily on a triangle.
    return frame.ToLocal(glm::clamp(frame.ToWorld(local), b.Min(), b.Max()));
}

Rigidbody* Collider::AttachedRigidbody() const {
    // Starts at the collider's own object and climbs to the root, so the nearest body wins. A
    // destroyed Rigidbody is passed over and the search goes on above it.
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>(); rb && !rb->IsDestroyed()) return rb;
    return nullptr;
}

void Collider::AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
    const ShapeFrame frame = Frame();
    // Indices continue from what the caller already has, so several colliders can share the two
    // lists. A box adds 36 vertices, so a second box appended to the same lists gets indices 36 to
    // 71. Vertices are not shared between triangles, and the ones already there are left alone.
    const std::size_t first = vertices.size();
    LocalTriangles(frame, vertices);
    for (std::size_t i = first; i < vertices.size(); ++i) {
        vertices[i] = frame.ToWorld(vertices[i]);
        triangles.push_back(static_cast<int>(i));
    }
}

// --- Box -----------------------------------------------------------------------------------

const TypeInfo& BoxCollider::Reflect() {
    static const auto info =
        TypeInfo::For<BoxCollider>("BoxCollider").Inherit(Collider::Reflect()).Field("size", &BoxCollider::size);
    return info;
}

Bounds BoxCollider::LocalBounds(const ShapeFrame& frame) const {
    // The centre is zero because Frame has already moved the origin by the collider's centre.
    return OrientedBoxBounds(frame, Vec3(0.0f), ScaledHalfExtents(frame));
}

Vec3 BoxCollider::LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const {
    const Vec3 h = ScaledHalfExtents(frame);
    // Clamping each axis leaves an inside point unchanged. With h = (1, 1, 1), the point (3, 0.5,
    // 0) becomes (1, 0.5, 0).
    return glm::clamp(local, -h, h);
}

void BoxCollider::LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& out) const {
    const Vec3 h = ScaledHalfExtents(frame);
    // Each bit of i picks the positive side of one axis: corner 5 is binary 101, so +x, -y, +z.
    auto corner = [&](int i) { return Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z); };
    // Two triangles per face, corners by bit (x=1, y=2, z=4), wound so the normal points out.
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : kFaces) {
        PushTriangle(out, corner(f[0]), corner(f[1]), corner(f[2]));
        // Both triangles fan out from f[0] in the face's own order, so they share its winding.
        PushTriangle(out, corner(f[0]), corner(f[2]), corner(f[3]));
    }
}

// --- Sphere --------------------------------------------------------------------------------

const TypeInfo& SphereCollider::Reflect() {
    static const auto info = TypeInfo::For<SphereCollider>("SphereCollider")
                                 .Inherit(Collider::Reflect())
                                 .Field("radius", &SphereCollider::radius);
    return info;
}

float SphereCollider::ScaledRadius(const ShapeFrame& frame) const {
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 3, 2)
    // becomes 1.5. The absolute value keeps a negative radius usable.
    return std::abs(radius) * MaxComponent(frame.scale);
}

Bounds SphereCollider::LocalBounds(const ShapeFrame& frame) const { return {frame.origin, Vec3(ScaledRadius(frame))}; }

Vec3 SphereCollider::LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const {
    const float r = ScaledRadius(frame);
    const float d = glm::length(local);
    // The comparison also covers a point exactly at the centre, where d is 0 and the division must
    // not run. With r = 1, (0, 3, 4) has length 5 and is pulled in to (0, 0.6, 0.8).
    return d <= r ? local : local * (r / d);
}

void SphereCollider::LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& out) const {
    RoundTriangles(out, ScaledRadius(frame), 0.0f, glm::mat3(1.0f));
}

// --- Capsule -------------------------------------------------------------------------------

const TypeInfo& CapsuleCollider::Reflect() {
    static const auto info = TypeInfo::For<CapsuleCollider>("CapsuleCollider")
                                 .Inherit(Collider::Reflect())
                                 .Field("radius", &CapsuleCollider::radius)
                                 .Field("height", &CapsuleCollider::height)
                                 .Field("direction", &CapsuleCollider::direction);
    return info;
}

Vec3 CapsuleCollider::AxisVector() const {
    switch (direction) {
        case CapsuleAxis::X: return math::kRight;
        case CapsuleAxis::Z: return math::kForward;
        case CapsuleAxis::Y: break;
    }
    return math::kUp;
}

float CapsuleCollider::ScaledRadius(const ShapeFrame& frame) const {
    // The two axes across the capsule scale its radius.
    const int along = static_cast<int>(direction);
    float across = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (axis != along) across = std::max(across, frame.scale[axis]);
    // For a Y capsule of radius 0.5 under scale (1, 4, 2), the larger cross axis is 2 and the
    // radius becomes 1; the 4 affects only the length.
    return std::abs(radius) * across;
}

float CapsuleCollider::ScaledSegment(const ShapeFrame& frame) const {
    const float total = std::abs(height) * frame.scale[static_cast<int>(direction)];
    // The height includes both caps, so their two radii come off it. Height 2 under the same scale
    // is 8 long, leaving 8 - 2 = 6 between the cap centres. A height below the diameter gives 0,
    // and the capsule becomes a sphere.
    return std::max(0.0f, total - 2.0f * ScaledRadius(frame));
}

Bounds CapsuleCollider::LocalBounds(const ShapeFrame& frame) const {
    const float r = ScaledRadius(frame);
    // From the middle to one cap's centre, in world directions. The other cap is its mirror image,
    // so the absolute value plus the radius covers both ends: segment 6 and radius 1 lying along
    // world X give extents (4, 1, 1).
    const Vec3 tip = frame.rotation * (AxisVector() * (ScaledSegment(frame) * 0.5f));
    return {frame.origin, glm::abs(tip) + Vec3(r)};
}

Vec3 CapsuleCollider::LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const {
    const float r = ScaledRadius(frame);
    const float half = ScaledSegment(frame) * 0.5f;
    const Vec3 axis = AxisVector();
    // Finds the nearest point on the segment between the cap centres; from there the capsule
    // behaves like a sphere around that point. With radius 0.5 and height 2 along Y, half is 0.5,
    // so (3, 4.5, 0) projects to (0, 0.5, 0), lies 5 away from it and ends at (0.3, 0.9, 0).
    const Vec3 onAxis = axis * std::clamp(glm::dot(local, axis), -half, half);
    const Vec3 out = local - onAxis;
    const float d = glm::length(out);
    return d <= r ? local : onAxis + out * (r / d);
}

void CapsuleCollider::LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& out) const {
    // RoundTriangles builds along +Y and takes half the distance between cap centres; AxisBasis
    // then turns the result onto the chosen direction.
    RoundTriangles(out, ScaledRadius(frame), ScaledSegment(frame) * 0.5f, AxisBasis(direction));
}

// --- Mesh ----------------------------------------------------------------------------------

const TypeInfo& MeshCollider::Reflect() {
    static const auto info = TypeInfo::For<MeshCollider>("MeshCollider")
                                 .Inherit(Collider::Reflect())
                                 .Field("vertices", &MeshCollider::vertices)
                                 .Field("triangles", &MeshCollider::triangles);
    return info;
}

void MeshCollider::SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    // Signature includes this count, so a new mesh with the same number of vertices and indices
    // still compares as changed: (8, 36, 0, 0) becomes (8, 36, 1, 0).
    ++revision;
}

// Reports the first problem found. Passing means that whole triangles can be read and that each
// index is a valid position in vertices, which LocalTriangles needs for its unchecked lookups.
std::string MeshCollider::Validate() const {
    if (triangles.empty()) return "has no triangles";
    if (triangles.size() % 3 != 0) return fmt::format("has {} triangle indices, not a multiple of 3", triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || static_cast<std::size_t>(triangles[i]) >= vertices.size())
            return fmt::format("triangle index {} (entry {}) is outside its {} vertices", triangles[i], i,
                               vertices.size());
    return {};
}

Bounds MeshCollider::LocalBounds(const ShapeFrame& frame) const {
    // Without this the loop would not run and the box would come out inverted, with lo above hi.
    if (vertices.empty()) return {frame.origin, Vec3(0.0f)};
    // Start at the opposite extremes so that the first vertex replaces both. Vertices that no
    // triangle uses count as well, and the indices are not looked at, so this works on a mesh that
    // fails Validate.
    Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
    for (Vec3 v : vertices) {
        const Vec3 w = frame.ToWorld(v * frame.scale);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Bounds::FromMinMax(lo, hi);
}

void MeshCollider::LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& out) const {
    // An unusable mesh adds nothing, so AppendTriangles leaves both of its lists as they were.
    if (!Validate().empty()) return;
    for (int index : triangles) out.push_back(vertices[static_cast<std::size_t>(index)] * frame.scale);
}

}  // namespace engine
