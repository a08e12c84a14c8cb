#pragma once
// The World's one seedable random source, so a run can be replayed.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint64_t SeedValue() const { return seed; }
    // Uniform over [a, b); a when b <= a.
    int Range(int a, int b);
    // Uniform over [a, b], both ends included.
    float Range(float a, float b);
    float Value() { return Range(0.0f, 1.0f); }
    // Digest of the generator's state, for replay checks.
    std::uint64_t StateHash() const;

private:
    std::uint64_t seed = 1;
    std::mt19937_64 engine;
};

}  // namespace engine
