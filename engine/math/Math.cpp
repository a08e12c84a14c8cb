/*
 * Builds, compares and steps rotations and positions on top of glm, with angles in degrees at the
 * interface and radians inside. Near-zero lengths and angles are caught before a division.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

Quat AngleAxis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-8f) return kIdentity;
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

// The rightmost factor acts first, so a vector is turned about kForward, then kRight, then kUp.
// EulerAngles assumes this order.
Quat Euler(Vec3 d) { return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward); }

Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }

// The result lies in [0, 360). fmod keeps the sign of its input, so -450 gives -90 and then 270.
float WrapDegrees(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;  // fmod of a tiny negative can round up to 360
    return w;
}

Vec3 EulerAngles(const Quat& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];  // row 1, column 2 = -sin(x)
    // Rounding can push the sine slightly past 1, for which asin returns NaN.
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    // The limit is about a quarter of a degree from straight up or down, where both atan2
    // arguments below shrink towards 0.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);  // r02, r22
        z = std::atan2(m[0][1], m[1][1]);  // r10, r11
    } else {
        // Gimbal lock: roll folds into yaw.
        y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-8f) return kIdentity;
    const Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    // An up parallel to forward gives no sideways direction, so another axis is used, chosen not
    // to be nearly parallel to z itself.
    if (glm::length(x) < 1e-6f) x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped, which keeps the
    // angle within 0 to 180.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

Quat SlerpArc(const Quat& a, const Quat& to, float t) { return glm::normalize(glm::slerp(a, to, t)); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    // Also keeps the division below away from zero. For 90 degrees apart and a step of 30, the
    // fraction is 1/3.
    if (angle < 1e-4f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

float MoveTowards(float current, float target, float maxDelta) {
    // Returning target exactly prevents overshoot: from 2 towards 5 in steps of 2 gives 4, then 5.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDistance || len < 1e-8f) return target;
    return current + d / len * maxDistance;
}

}  // namespace engine::math
