#pragma once
// The interface service: canvases, their controls and pointer hit-testing.
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class UiSystem final : public Subsystem {
public:
    explicit UiSystem(World& world) : world(world) {}

private:
    World& world;
};

}  // namespace engine
