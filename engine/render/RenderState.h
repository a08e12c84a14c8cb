#pragma once
// What there is to draw: cameras, lights, renderers and particles; kept, not drawn, headless.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class RenderState final : public Subsystem {
public:
    explicit RenderState(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
