#pragma once
// The navigation service: the scene's navigation mesh and the agents' crowd.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class Navigation final : public Subsystem {
public:
    explicit Navigation(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
