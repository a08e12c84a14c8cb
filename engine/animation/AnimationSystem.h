#pragma once
// The animation service: advances animators and named-clip animations each frame.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class AnimationSystem final : public Subsystem {
public:
    explicit AnimationSystem(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
