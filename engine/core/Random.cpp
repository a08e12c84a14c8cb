#include "engine/core/Random.h"

#include <sstream>

namespace engine {

void Random::Seed(std::uint64_t value) {
    seed = value;
    engine.seed(value);
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Standard distributions differ between C++ libraries; draw by hand so replays agree everywhere.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw = engine();
    while (draw >= limit) draw = engine();
    return static_cast<int>(a + static_cast<std::int64_t>(draw % span));
}

float Random::Range(float a, float b) {
    // 24 bits over [0, 2^24], inclusive at both ends.
    const std::uint64_t steps = (1ull << 24) + 1;
    std::uint64_t draw = engine();
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % steps;
    while (draw >= limit) draw = engine();
    const float t = static_cast<float>(draw % steps) / static_cast<float>(1u << 24);
    return a + (b - a) * t;
}

std::uint64_t Random::StateHash() const {
    std::ostringstream state;
    state << engine;
    const std::string text = state.str();
    std::uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace engine
