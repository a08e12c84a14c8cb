#pragma once
// How the drawn view is turned for weight, in game time: a kick on each of the player's shots
// that springs back, and a shake from blasts near the viewer that dies away.
//
// Look only: the client turns the view it draws by Angles(); no camera or transform of the World
// moves, so aiming, bullets and replays are untouched. Its randomness is its own, never the
// World's.
#include <cstdint>

#include "engine/math/Math.h"

namespace engine {

class ViewShake {
public:
    static constexpr float kMaxKick = 10.0f;  // degrees the kicks add up to at most

    // Turns the view up by about `degrees` (and sideways by up to a quarter of that), springing
    // back within a few tenths of a second.
    void Kick(float degrees);
    // Adds shake: 1 is the strongest; what is already shaking adds up, to 1 at most.
    void Shake(float amount);
    void Advance(float dt);
    void Clear();

    // The drawn view's turn from the camera's own: pitch (negative is up), yaw, roll; degrees,
    // in the engine's euler order.
    Vec3 Angles() const;
    // The kicks' share of Angles() alone (the held weapon rises with it).
    Vec3 KickAngles() const { return Vec3(kick.x, kick.y, 0.0f); }
    float Amount() const { return trauma; }  // the shake left, 0..1
    bool Still() const { return trauma <= 0.0f && kick == Vec2(0.0f) && kickSpeed == Vec2(0.0f); }

private:
    Vec2 kick{0.0f};       // pitch and yaw, degrees
    Vec2 kickSpeed{0.0f};  // degrees per second
    float trauma = 0.0f;
    float clock = 0.0f;  // seconds of shaking, for the noise
    std::uint32_t rng = 0x2545F491u;
};

}  // namespace engine
