#include "engine/render/ViewShake.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr float kSpring = 20.0f;             // per second: a kick peaks after 1/kSpring s and is gone by 0.3 s
constexpr float kShakeFade = 1.1f;           // shake lost per second
const Vec3 kShakeDegrees{2.5f, 2.5f, 1.2f};  // pitch, yaw, roll at full shake
}  // namespace

void ViewShake::Kick(float degrees) {
    if (!(degrees > 0.0f)) return;
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    const float side = static_cast<float>(rng >> 8) / 16777216.0f * 2.0f - 1.0f;
    // A critically damped spring from rest peaks at v0 / (spring × e): start it at the speed
    // that peaks at `degrees`.
    const float speed = degrees * kSpring * glm::e<float>();
    kickSpeed += Vec2(-speed, side * 0.25f * speed);
}

void ViewShake::Shake(float amount) {
    if (amount > 0.0f) trauma = std::min(trauma + amount, 1.0f);
}

void ViewShake::Advance(float dt) {
    if (!(dt > 0.0f) || Still()) return;
    // The spring's exact step, so a long frame cannot make it overshoot.
    const float decay = std::exp(-kSpring * dt);
    const Vec2 carried = kickSpeed + kSpring * kick;
    kick = (kick + carried * dt) * decay;
    kickSpeed = (kickSpeed - kSpring * carried * dt) * decay;
    for (int axis = 0; axis < 2; ++axis)
        if (std::abs(kick[axis]) > kMaxKick) {
            kick[axis] = std::copysign(kMaxKick, kick[axis]);
            if (kickSpeed[axis] * kick[axis] > 0.0f) kickSpeed[axis] = 0.0f;
        }
    // Settled below what a pixel shows: at rest, so Still() holds again.
    if (glm::length(kick) < 1e-2f && glm::length(kickSpeed) < 1e-1f) kick = kickSpeed = Vec2(0.0f);
    trauma = std::max(trauma - kShakeFade * dt, 0.0f);
    clock = trauma > 0.0f ? clock + dt : 0.0f;
}

void ViewShake::Clear() {
    kick = kickSpeed = Vec2(0.0f);
    trauma = clock = 0.0f;
}

Vec3 ViewShake::Angles() const {
    // Two sines a side at unrelated rates read as noise; shake squared so a far blast is a tremor.
    const float t = clock, s = trauma * trauma;
    const Vec3 noise(0.6f * std::sin(t * 37.0f + 0.3f) + 0.4f * std::sin(t * 23.3f + 1.7f),
                     0.6f * std::sin(t * 31.1f + 2.1f) + 0.4f * std::sin(t * 19.7f + 0.4f),
                     0.6f * std::sin(t * 27.3f + 4.2f) + 0.4f * std::sin(t * 17.9f + 2.9f));
    return KickAngles() + noise * kShakeDegrees * s;
}

}  // namespace engine
