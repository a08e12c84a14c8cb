#pragma once
// Named virtual axes and buttons fed by on-screen controls, and the touch pad's movement.
namespace engine {

class VirtualInput {
public:
    void BeginFrame() {}
};

}  // namespace engine
