#pragma once
// Position, rotation and scale of an object, relative to its parent, with the world matrix cached.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class Space { Self, World };

class Transform final : public Component {
public:
    const TypeInfo& Type() const override;
    static const TypeInfo& Reflect();

    // World space.
    Vec3 Position() const;
    void SetPosition(Vec3 position);
    Quat Rotation() const;
    void SetRotation(Quat rotation);
    Vec3 EulerAngles() const;  // each in [0, 360)
    void SetEulerAngles(Vec3 degrees);
    Vec3 LossyScale() const;

    // Parent space.
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 position);
    Quat LocalRotation() const;
    void SetLocalRotation(Quat rotation);
    Vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vec3 degrees);
    Vec3 LocalScale() const;
    void SetLocalScale(Vec3 scale);

    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;

    void Translate(Vec3 offset, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    void LookAt(Vec3 target, Vec3 worldUp = math::kUp);
    void LookAt(const Transform& target, Vec3 worldUp = math::kUp);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 TransformDirection(Vec3 local) const;  // rotation only
    Vec3 TransformVector(Vec3 local) const;     // rotation and scale
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 InverseTransformDirection(Vec3 world) const;

    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const;

    // Hierarchy.
    Transform* Parent() const;
    // Keeps the world pose when worldPositionStays, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const;
    int ChildCount() const { return static_cast<int>(children.size()); }
    Transform& GetChild(int index) const;
    // A descendant by slash-separated path of names ("Arms/Camera"); null if none.
    Transform* Find(const std::string& path) const;
    Transform& Root();

    // Changes on every change of this transform or an ancestor and never comes back to an earlier
    // value; lets services skip unchanged bodies. The sum of the changes counted along the chain, so
    // a change bumps one counter rather than the whole subtree's.
    std::uint64_t Version() const {
        std::uint64_t sum = 0;
        for (const Transform* t = this; t; t = t->parent) sum += t->changes;
        return sum;
    }

private:
    friend class GameObject;
    friend class World;
    // This transform changed: counts it and marks the world matrices below for recomputing.
    void Invalidate();
    void MarkDirty();
    void Check() const { CheckAlive("Transform"); }

    Vec3 localPosition{0.0f};
    Quat localRotation = math::kIdentity;
    Vec3 localScale{1.0f};
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    mutable Mat4 worldMatrix{1.0f};
    // A dirty transform's descendants are all dirty too: a world matrix is only made clean after
    // its parent's.
    mutable bool worldDirty = true;
    std::uint64_t changes = 1;
};

}  // namespace engine
