#pragma once
// Colliders: the shapes an object occupies in the physics world (box, sphere, capsule, triangle mesh).
//
// A collider under a Rigidbody (on the same object or an ancestor) is part of that body; one with
// no Rigidbody above it is static. Switching a collider off takes it out of the world at once.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/math/Math.h"
#include "engine/physics/Bounds.h"

namespace engine {

class Rigidbody;
struct ColliderProxy;

// Where a collider's shape sits in the world: its object's pose moved by the scaled centre.
struct ShapeFrame {
    Vec3 origin{0.0f};
    Quat rotation = math::kIdentity;
    Vec3 scale{1.0f};  // the object's world scale, each axis made positive

    Vec3 ToWorld(Vec3 local) const { return origin + rotation * local; }
    Vec3 ToLocal(Vec3 world) const { return glm::inverse(rotation) * (world - origin); }
};

// The parameters a built shape came from; a change rebuilds it.
struct ShapeSignature {
    Vec3 center{0.0f};
    Vec4 dims{0.0f};
    friend bool operator==(const ShapeSignature&, const ShapeSignature&) = default;
};

class Collider : public Behaviour {
public:
    static const TypeInfo& Reflect();

    bool isTrigger = false;  // reports overlaps through OnTriggerEnter and never pushes
    Vec3 center{0.0f};       // in the object's local space, scaled with it
    bool walkable = false;   // contributes its triangles to the navigation mesh

    // World-space box around the shape, from the current transform.
    Bounds GetBounds() const;
    // The point of the shape nearest to `point` (the point itself when inside).
    Vec3 ClosestPoint(Vec3 point) const;
    // The body this collider belongs to, or null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    // True while the collider is in the physics world (live and built).
    bool InPhysicsWorld() const { return proxy != nullptr; }

    // Appends world-space triangles; each (b - a) x (c - a) points out of the solid.
    void AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;

    ShapeFrame Frame() const;
    virtual ShapeSignature Signature() const = 0;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The shape in its own frame (centre at the origin, sizes already scaled).
    virtual Bounds LocalBounds(const ShapeFrame& frame) const = 0;
    virtual Vec3 LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const;
    virtual void LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& vertices) const = 0;

private:
    friend class PhysicsWorld;
    friend class ContactEvents;
    ColliderProxy* proxy = nullptr;   // owned by the PhysicsWorld
    ColliderProxy* parked = nullptr;  // the same, kept while the collider is off
};

class BoxCollider final : public Collider {
    ENGINE_REFLECT()
public:
    Vec3 size{1.0f};  // metres before scale, each axis

    ShapeSignature Signature() const override { return {center, Vec4(size, 0.0f)}; }
    Vec3 ScaledHalfExtents(const ShapeFrame& frame) const { return glm::abs(size) * frame.scale * 0.5f; }

protected:
    Bounds LocalBounds(const ShapeFrame& frame) const override;
    Vec3 LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const override;
    void LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& vertices) const override;
};

class SphereCollider final : public Collider {
    ENGINE_REFLECT()
public:
    float radius = 0.5f;  // metres before scale; the largest scale axis applies

    ShapeSignature Signature() const override { return {center, Vec4(radius, 0.0f, 0.0f, 0.0f)}; }
    float ScaledRadius(const ShapeFrame& frame) const;

protected:
    Bounds LocalBounds(const ShapeFrame& frame) const override;
    Vec3 LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const override;
    void LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& vertices) const override;
};

enum class CapsuleAxis { X, Y, Z };

template <>
struct EnumNames<CapsuleAxis> {
    static constexpr std::pair<CapsuleAxis, const char*> kNames[] = {
        {CapsuleAxis::X, "X"}, {CapsuleAxis::Y, "Y"}, {CapsuleAxis::Z, "Z"}};
};

class CapsuleCollider final : public Collider {
    ENGINE_REFLECT()
public:
    float radius = 0.5f;  // metres before scale
    float height = 2.0f;  // end to end, caps included, metres before scale; at least 2 x radius
    CapsuleAxis direction = CapsuleAxis::Y;

    ShapeSignature Signature() const override {
        return {center, Vec4(radius, height, static_cast<float>(direction), 0.0f)};
    }
    // The scaled radius and the distance between the two cap centres.
    float ScaledRadius(const ShapeFrame& frame) const;
    float ScaledSegment(const ShapeFrame& frame) const;
    Vec3 AxisVector() const;

protected:
    Bounds LocalBounds(const ShapeFrame& frame) const override;
    Vec3 LocalClosestPoint(const ShapeFrame& frame, Vec3 local) const override;
    void LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& vertices) const override;
};

// A triangle mesh given inline: vertices in the object's local space and three indices per
// triangle. Static, or on a kinematic body; on a moving body its convex hull stands in.
class MeshCollider final : public Collider {
    ENGINE_REFLECT()
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    // Replaces the mesh; the physics world rebuilds the shape before its next use.
    void SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles);
    ShapeSignature Signature() const override {
        return {center, Vec4(static_cast<float>(vertices.size()), static_cast<float>(triangles.size()),
                             static_cast<float>(revision), 0.0f)};
    }
    // Empty when the mesh is usable; otherwise what is wrong with it.
    std::string Validate() const;

protected:
    Bounds LocalBounds(const ShapeFrame& frame) const override;
    void LocalTriangles(const ShapeFrame& frame, std::vector<Vec3>& vertices) const override;

private:
    std::uint32_t revision = 0;
};

}  // namespace engine
