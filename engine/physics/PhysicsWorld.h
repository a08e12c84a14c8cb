#pragma once
// The physics service: one Bullet dynamics world per World, stepped in the fixed step.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class PhysicsWorld final : public Subsystem {
public:
    explicit PhysicsWorld(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
