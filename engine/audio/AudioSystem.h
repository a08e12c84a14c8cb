#pragma once
// The sound service: audio sources, the listener and the mixer output.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class AudioSystem final : public Subsystem {
public:
    explicit AudioSystem(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
