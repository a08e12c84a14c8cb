#pragma once
// Named virtual axes and buttons fed by on-screen controls, and the touch pad's movement.
//
// Writes (controls, scripts, the client) take effect when BeginFrame latches them at the World's
// input step, like keys: a button takes at most one transition per frame, so a press between two
// frames is down for the whole next frame. Writing a name that is not registered registers it.
// "Mouse X" and "Mouse Y" are movements of the frame: they read 0 unless set again.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/Latch.h"
#include "engine/input/PointerTarget.h"
#include "engine/math/Math.h"

namespace engine {

class VirtualInput final : public Subsystem {
public:
    // Registers the names the game reads: axes "Horizontal", "Vertical", "Mouse X", "Mouse Y";
    // buttons "Fire", "Jump", "Aiming", "NotAiming", "Fire4", "Grenade", "Reload", "primary",
    // "secondary", "Fire3", "StopRun".
    VirtualInput();

    void BeginFrame();
    void LatchInput(double) override { BeginFrame(); }

    void RegisterAxis(std::string_view name, bool perFrame = false);
    void RegisterButton(std::string_view name);
    bool AxisExists(std::string_view name) const { return FindAxis(name) >= 0; }
    bool ButtonExists(std::string_view name) const { return FindButton(name) >= 0; }

    // Unknown names read 0 / released. Virtual axes are not smoothed: GetAxis is the raw value.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const { return GetAxis(name); }
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    void SetAxisValue(std::string_view name, float value);
    void SetButtonDown(std::string_view name);
    void SetButtonUp(std::string_view name);

    // Every touch pad's pointer movement of this frame, summed (reference pixels, +y up).
    Vec2 TouchPadDelta() const { return touchPadDelta; }
    void AddTouchPadDelta(Vec2 delta) { pendingTouchPadDelta += delta; }

    // Where pointers on the screen go (the interface), or null. BeginFrame lets it process them
    // before anything is latched, so what its controls write counts in the same frame.
    void SetPointerTarget(PointerTarget* target) { pointerTarget = target; }
    PointerTarget* Pointers() const { return pointerTarget; }

private:
    struct Axis {
        std::string name;
        bool perFrame = false;
        bool hasPending = false;
        float pending = 0.0f;
        float value = 0.0f;
    };
    int FindAxis(std::string_view name) const;
    int FindButton(std::string_view name) const;
    int ButtonIndex(std::string_view name);

    std::vector<Axis> axes;
    std::vector<std::string> buttonNames;
    std::vector<LatchState> buttons;  // parallel to buttonNames
    LatchQueue buttonQueue;
    Vec2 touchPadDelta{0.0f};
    Vec2 pendingTouchPadDelta{0.0f};
    PointerTarget* pointerTarget = nullptr;
};

}  // namespace engine
