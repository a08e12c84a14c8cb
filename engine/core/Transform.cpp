/*
 * Stores a pose relative to the parent and derives world values on demand. World-space setters
 * convert through the parent into local values; a write ends in Invalidate, which counts the
 * change and marks cached matrices from here down as stale. LocalToWorld rebuilds a stale matrix
 * after its parent's. SetParent also edits the children lists and passes the new active state to
 * the World.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/MissingReference.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"

namespace engine {

const TypeInfo& Transform::Reflect() {
    // Built once, on the first call. Loading goes through the setters, so a pose read from data
    // invalidates cached matrices like any other write.
    static const auto info = TypeInfo::For<Transform>("Transform")
                                 .Property("position", &Transform::LocalPosition, &Transform::SetLocalPosition)
                                 .Property("rotation", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
                                 .Property("scale", &Transform::LocalScale, &Transform::SetLocalScale);
    return info;
}

const TypeInfo& Transform::Type() const { return Reflect(); }

void Transform::Invalidate() {
    // Counted even when the matrix is already stale: Version readers compare counts and would
    // otherwise miss a second write made before any matrix read.
    ++changes;
    // Already dirty: so is everything below, and reading the children would only miss the cache
    // (an animated bone is written two or three times a frame).
    if (!worldDirty) MarkDirty();
}

void Transform::MarkDirty() {
    worldDirty = true;
    // An already dirty child's subtree is dirty already: posing a skeleton bone by bone stays linear.
    for (Transform* c : children)
        if (!c->worldDirty) c->MarkDirty();
}

const Mat4& Transform::LocalToWorld() const {
    if (worldDirty) {
        // Scale acts first, then rotation, then translation: with scale 2, no rotation and
        // position (5, 0, 0), the local point (1, 0, 0) lands at (7, 0, 0).
        Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                     glm::scale(Mat4(1.0f), localScale);
        worldMatrix = parent ? parent->LocalToWorld() * local : local;
        worldDirty = false;
    }
    return worldMatrix;
}

Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 Transform::Position() const {
    Check();
    return Vec3(LocalToWorld()[3]);
}

void Transform::SetPosition(Vec3 position) {
    Check();
    // Under an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) is stored as (2, 0, 0).
    localPosition = parent ? Vec3(parent->WorldToLocal() * Vec4(position, 1.0f)) : position;
    Invalidate();
}

Quat Transform::Rotation() const {
    Check();
    return parent ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
}

void Transform::SetRotation(Quat rotation) {
    Check();
    rotation = glm::normalize(rotation);
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * rotation) : rotation;
    Invalidate();
}

Vec3 Transform::EulerAngles() const { return math::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }

Vec3 Transform::LossyScale() const {
    Check();
    // Multiplies axis by axis up the chain and ignores rotation, so it is approximate below a
    // rotated, unevenly scaled parent.
    return parent ? parent->LossyScale() * localScale : localScale;
}

Vec3 Transform::LocalPosition() const {
    Check();
    return localPosition;
}
void Transform::SetLocalPosition(Vec3 position) {
    Check();
    localPosition = position;
    Invalidate();
}
Quat Transform::LocalRotation() const {
    Check();
    return localRotation;
}
void Transform::SetLocalRotation(Quat rotation) {
    Check();
    localRotation = glm::normalize(rotation);
    Invalidate();
}
Vec3 Transform::LocalEulerAngles() const { return math::EulerAngles(LocalRotation()); }
void Transform::SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }
Vec3 Transform::LocalScale() const {
    Check();
    return localScale;
}
void Transform::SetLocalScale(Vec3 scale) {
    Check();
    localScale = scale;
    Invalidate();
}

Vec3 Transform::Forward() const { return Rotation() * math::kForward; }
Vec3 Transform::Right() const { return Rotation() * math::kRight; }
Vec3 Transform::Up() const { return Rotation() * math::kUp; }

void Transform::Translate(Vec3 offset, Space space) {
    SetPosition(Position() + (space == Space::Self ? Rotation() * offset : offset));
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
    const Quat r = math::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) SetLocalRotation(localRotation * r);
    else SetRotation(r * Rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    const Quat r = math::AngleAxis(degrees, axis);
    if (space == Space::Self) SetLocalRotation(localRotation * r);
    else SetRotation(r * Rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    const Quat r = math::AngleAxis(degrees, axis);
    // The offset from the point is turned, then the orientation by the same rotation: 180 degrees
    // about the up axis through the origin takes (1, 0, 0) to (-1, 0, 0).
    SetPosition(point + r * (Position() - point));
    SetRotation(r * Rotation());
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    const Vec3 direction = target - Position();
    // A target at practically the same place gives no direction, so the rotation stays.
    if (glm::length(direction) < 1e-6f) return;
    SetRotation(math::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform& target, Vec3 worldUp) { LookAt(target.Position(), worldUp); }

Vec3 Transform::TransformPoint(Vec3 local) const {
    Check();
    // The fourth component 1 lets the translation apply; TransformVector passes 0 to leave it out.
    return Vec3(LocalToWorld() * Vec4(local, 1.0f));
}
Vec3 Transform::TransformDirection(Vec3 local) const { return Rotation() * local; }
Vec3 Transform::TransformVector(Vec3 local) const {
    Check();
    return Vec3(LocalToWorld() * Vec4(local, 0.0f));
}
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Check();
    return Vec3(WorldToLocal() * Vec4(world, 1.0f));
}
Vec3 Transform::InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

Transform* Transform::Parent() const { return parent; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    Check();
    if (newParent == parent) return;
    // Checked before anything changes, so a refused call leaves the hierarchy as it was. Starting
    // at newParent itself also catches parenting to oneself.
    for (Transform* p = newParent; p; p = p->parent)
        if (p == this) throw MissingReference("SetParent would make a transform its own ancestor");
    // The world pose must be read while the old parent is still linked. Position also leaves this
    // matrix clean, so Invalidate below does mark the subtree.
    const Vec3 pos = Position();
    const Quat rot = Rotation();
    const Vec3 scale = LossyScale();
    if (parent) std::erase(parent->children, this);
    // The new chain may count fewer changes than the old one; a version must never come back.
    if (parent) changes += parent->Version();
    parent = newParent;
    if (parent) parent->children.push_back(this);
    if (worldPositionStays) {
        localPosition = parent ? Vec3(parent->WorldToLocal() * Vec4(pos, 1.0f)) : pos;
        localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * rot) : rot;
        const Vec3 ps = parent ? parent->LossyScale() : Vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 becomes 3; a zero parent axis keeps the
        // world value instead of dividing by zero.
        localScale = Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                          ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    Invalidate();
    GameObject& self = GetGameObject();
    // A staged object gets its active state in World::Commit. A live one takes it here, so enable
    // and disable hooks can run inside this call.
    if (!self.staged) {
        WorldInternal::SetActiveInHierarchy(*self.world, self,
                                            parent ? parent->GetGameObject().ActiveInHierarchy() : true);
    }
}

// The live list, by reference: SetParent called while looping over it alters it, so such a loop
// needs a copy.
const std::vector<Transform*>& Transform::Children() const { return children; }

Transform& Transform::GetChild(int index) const {
    Check();
    if (index < 0 || index >= ChildCount())
        throw MissingReference(fmt::format("child {} of '{}' which has {}", index, Name(), ChildCount()));
    return *children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(const std::string& path) const {
    Check();
    const Transform* at = this;
    std::size_t begin = 0;
    while (at && begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string part = path.substr(begin, end - begin);
        const Transform* next = nullptr;
        // The first child of that name is taken without backtracking: if the first "Arms" has no
        // "Camera", a second "Arms" is not tried for "Arms/Camera".
        for (Transform* c : at->children)
            if (c->Name() == part) {
                next = c;
                break;
            }
        at = next;
        begin = end + 1;
        if (end == path.size()) break;
    }
    return const_cast<Transform*>(at);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent) t = t->parent;
    return *t;
}

}  // namespace engine
