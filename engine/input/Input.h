#pragma once
// Keyboard keys and the platform's named buttons and axes, latched once per frame.
//
// Feeding (the client, input scripts) queues events at any time; BeginFrame, at the World's
// input step, latches them, so every reader in a frame sees the same state. A switch takes at
// most one transition per frame: a press and release between two frames shows as held and
// went-down in the first frame, went-up in the next.
//
// Default bindings, so a keyboard alone drives the named buttons and axes:
//   "Fire1" mouse 0 / LeftControl, "Fire2" mouse 1 / LeftAlt, "Fire3" mouse 2 / LeftShift,
//   "Jump" Space, "Submit" Return, "Cancel" Escape;
//   "Horizontal" A, LeftArrow (-1) / D, RightArrow (+1); "Vertical" S, DownArrow / W, UpArrow.
// "Mouse X", "Mouse Y" and "Mouse ScrollWheel" are movements of the frame: 0 unless set again.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/Key.h"
#include "engine/input/Latch.h"

namespace engine {

class Input final : public Subsystem {
public:
    static constexpr int kMouseButtons = 3;

    Input();

    // Latches everything queued since the last frame; `unscaledTime` paces the smoothed axes.
    void BeginFrame(double unscaledTime);
    void LatchInput(double unscaledTime) override { BeginFrame(unscaledTime); }

    bool GetKey(Key key) const { return keys[Index(key)].held; }
    bool GetKeyDown(Key key) const { return keys[Index(key)].down; }
    bool GetKeyUp(Key key) const { return keys[Index(key)].up; }

    // Unknown names read as released.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // Keyboard-driven axes ease toward their keys (3 units per second, snapping through zero);
    // the raw value jumps. A value set by SetAxis is returned as set. Unknown names read 0.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;

    // 0 is the primary pointer button; others out of range read as released.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    // --- Feeding -------------------------------------------------------------------------
    void QueueKey(Key key, bool down);
    void QueueButton(std::string_view name, bool down);  // a new name becomes a button
    void SetAxis(std::string_view name, float value);    // a new name becomes an axis
    void QueueMouseButton(int button, bool down);

    bool ButtonExists(std::string_view name) const { return FindButton(name) >= 0; }
    bool AxisExists(std::string_view name) const { return FindAxis(name) >= 0; }

private:
    struct Button {
        std::string name;
        Key keys[2] = {Key::None, Key::None};
        int mouse = -1;
        LatchState combined;  // fed or any binding held: what readers see
    };
    struct Axis {
        std::string name;
        bool perFrame = false;
        Key negative[2] = {Key::None, Key::None};
        Key positive[2] = {Key::None, Key::None};
        bool hasPending = false;
        float pending = 0.0f;
        float set = 0.0f;   // latched from SetAxis
        float keys = 0.0f;  // -1, 0 or 1 from the bound keys
        float smoothed = 0.0f;
    };

    static std::size_t Index(Key key) {
        const auto i = static_cast<std::size_t>(key);
        return i < static_cast<std::size_t>(kKeyCount) ? i : 0;
    }
    int FindButton(std::string_view name) const;
    int FindAxis(std::string_view name) const;
    int AddButton(std::string_view name);
    int AddAxis(std::string_view name, bool perFrame);
    bool Held(Key key) const { return key != Key::None && keys[Index(key)].held; }

    std::array<LatchState, kKeyCount> keys{};
    std::array<LatchState, kMouseButtons> mouse{};
    std::vector<Button> buttons;
    std::vector<LatchState> fedButtons;  // from QueueButton, one per button
    std::vector<Axis> axes;
    LatchQueue keyQueue, mouseQueue, buttonQueue;
    double lastTime = 0.0;
};

}  // namespace engine
