#pragma once
// Keyboard keys and the platform's named buttons and axes, latched once per frame.
namespace engine {

class Input {
public:
    void BeginFrame(double unscaledTime) { (void)unscaledTime; }
};

}  // namespace engine
