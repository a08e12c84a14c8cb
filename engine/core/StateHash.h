#pragma once
// A digest of a World's state for replay checks: two runs of the same seed and input agree on it
// frame for frame, and the first frame where they differ points at the divergence.
#include <cstdint>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {

class World;

// 64-bit FNV-1a over the exact bits of what is added; floats are hashed bit for bit, so the
// digest catches drift that a rounded comparison would hide.
class StateHasher {
public:
    void Add(std::uint64_t value);
    void Add(bool value) { Add(std::uint64_t{value ? 1u : 0u}); }
    void Add(int value) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
    void Add(float value);
    void Add(double value);
    void Add(Vec3 value);
    void Add(Quat value);
    void Add(std::string_view text);
    std::uint64_t Value() const { return hash; }

private:
    void Bytes(const void* data, std::size_t size);
    std::uint64_t hash = 14695981039346656037ull;
};

// The engine's share: frame number, game time, the random source, and every live object's
// instance id, name, active flag and world pose, in creation order.
void HashWorld(World& world, StateHasher& hasher);

}  // namespace engine
