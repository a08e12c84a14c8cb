#pragma once
// Vectors, quaternions and euler angles in the engine's conventions.
//
// +X right, +Y up, +Z forward. Degrees in every public interface. Euler angles are
// (x pitch, y yaw, z roll), applied z first, then x, then y: q = qy * qx * qz. A yaw of +90
// turns forward into right, a pitch of +90 turns forward into down.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace math {

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

Quat AngleAxis(float degrees, Vec3 axis);
Quat Euler(Vec3 degrees);
Quat Euler(float x, float y, float z);
// Each angle in [0, 360).
Vec3 EulerAngles(const Quat& q);
// Rotation whose forward is `forward` and whose up leans toward `up`; identity for a zero vector.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
float WrapDegrees(float degrees);  // into [0, 360)
// Angle a rotation turns by to become another, in [0, 180].
float Angle(const Quat& a, const Quat& b);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Clamp(float v, float lo, float hi);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float MoveTowards(float current, float target, float maxDelta);
float Distance(Vec3 a, Vec3 b);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);

// The arc for rotations more than 30 degrees apart, `to` already on a's side: out of line, as
// posing a skeleton nearly never needs it.
Quat SlerpArc(const Quat& a, const Quat& to, float t);

// t clamped to [0, 1]. Inline: the animation blends call it several times per bone per frame,
// nearly always for small angles.
inline Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float cosine = glm::dot(a, b);
    const Quat to = cosine < 0.0f ? -b : b;
    cosine = cosine < 0.0f ? -cosine : cosine;
    // Up to 30 degrees apart (neighbouring keys, a turn in one frame) a normalised lerp strays from
    // the arc by at most 0.033 degrees, and costs no acos or sin.
    constexpr float kNlerpCosine = 0.9659258f;  // cos(15 degrees): half the rotation angle
    if (cosine >= kNlerpCosine) return glm::normalize(a * (1.0f - t) + to * t);
    return SlerpArc(a, to, t);
}

}  // namespace math
}  // namespace engine
