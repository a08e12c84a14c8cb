/*
 * Folds a World's state into one running hash, so that two runs can be compared by a single
 * number. The Add overloads all end in Bytes, which mixes in one byte at a time, so the order of
 * calls matters as much as the values.
 */
#include "engine/core/StateHash.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void StateHasher::Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
}

void StateHasher::Add(std::uint64_t value) { Bytes(&value, sizeof value); }

void StateHasher::Add(float value) {
    std::uint32_t bits = 0;
    // Hashes the exact bits, so 0.0f and -0.0f differ here although they compare equal.
    std::memcpy(&bits, &value, sizeof bits);
    Bytes(&bits, sizeof bits);
}

void StateHasher::Add(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes(&bits, sizeof bits);
}

void StateHasher::Add(Vec3 value) {
    Add(value.x);
    Add(value.y);
    Add(value.z);
}

void StateHasher::Add(Quat value) {
    Add(value.x);
    Add(value.y);
    Add(value.z);
    Add(value.w);
}

void StateHasher::Add(std::string_view text) {
    // The length goes first to keep neighbouring texts apart: "ab", "c" and "a", "bc" would
    // otherwise feed the same bytes.
    Add(static_cast<std::uint64_t>(text.size()));
    Bytes(text.data(), text.size());
}

void HashWorld(World& world, StateHasher& hasher) {
    hasher.Add(world.FrameNumber());
    hasher.Add(world.Time().time);
    hasher.Add(world.Random().StateHash());
    hasher.Add(static_cast<std::uint64_t>(world.ObjectCount()));
    for (const auto& object : world.Objects()) {
        // Must come before GetTransform, which throws MissingReference on a destroyed object.
        if (object->IsDestroyed()) continue;
        hasher.Add(object->InstanceId());
        hasher.Add(object->Name());
        hasher.Add(object->ActiveInHierarchy());
        const Transform& transform = object->GetTransform();
        hasher.Add(transform.Position());
        hasher.Add(transform.Rotation());
    }
}

}  // namespace engine
