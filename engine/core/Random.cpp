#include "engine/core/Random.h"

#include <ostream>
#include <streambuf>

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

namespace {
// Hashes what is written to it as it comes, so the engine's text needs no string.
class HashingBuffer final : public std::streambuf {
public:
    std::uint64_t hash = 1469598103934665603ull;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) Add(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) Add(s[i]);
        return n;
    }

private:
    void Add(char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull; }
};
}  // namespace

std::uint64_t Random::StateHash() const {
    HashingBuffer buffer;
    std::ostream state(&buffer);
    state << engine;
    return buffer.hash;
}

}  // namespace engine
