#pragma once
// Game time and the frame clock of one World.
#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0.0f;             // seconds of game time this frame (the fixed step inside FixedUpdate)
    double time = 0.0;                  // game time since the World started
    float timeScale = 1.0f;             // 0 stops game time, fixed steps, waits and timers
    float fixedDeltaTime = 0.02f;       // seconds per physics step; > 0
    float maximumDeltaTime = 1.0f / 3;  // a longer real frame counts as this long
    float unscaledDeltaTime = 0.0f;     // real seconds this frame, clamped by maximumDeltaTime
    double unscaledTime = 0.0;
    double fixedTime = 0.0;        // game time of the last physics step
    std::uint64_t frameCount = 0;  // frames begun
    bool inFixedStep = false;      // true during FixedUpdate and the physics step
};

// Game times are sums of frame times, so two readings of the same moment can differ in the last
// bits; differences under a microsecond count as equal in every comparison of game times.
inline constexpr double kTimeTolerance = 1e-6;

// `elapsed` is more than `limit` ("more than 0.1 s since the last shot").
inline constexpr bool TimeExceeds(double elapsed, double limit) { return elapsed > limit + kTimeTolerance; }
// `elapsed` has reached `limit` ("at least 2 s since the last hit", a wait that has ended).
inline constexpr bool TimeReaches(double elapsed, double limit) { return elapsed + kTimeTolerance >= limit; }

}  // namespace engine
