/*
 * Holds named axes and buttons whose writes wait in pending fields and a queue until BeginFrame
 * makes them current, so the getters give one answer for the whole frame. Names are found by
 * linear search, and writing an unknown one adds it, while reading one does not.
 */
#include "engine/input/VirtualInput.h"

namespace engine {

VirtualInput::VirtualInput() {
    axes.reserve(16);
    buttonNames.reserve(24);
    buttons.reserve(24);
    RegisterAxis("Horizontal");
    RegisterAxis("Vertical");
    RegisterAxis("Mouse X", true);
    RegisterAxis("Mouse Y", true);
    for (const char* name : {"Fire", "Jump", "Aiming", "NotAiming", "Fire4", "Grenade", "Reload", "primary",
                             "secondary", "Fire3", "StopRun"})
        RegisterButton(name);
}

// Pointers go first because the controls they reach write axes and buttons here; processed after
// the latch, those writes would show a frame late.
void VirtualInput::BeginFrame() {
    if (pointerTarget) pointerTarget->ProcessPointers();
    for (Axis& a : axes) {
        // An ordinary axis with no new write keeps its value, while a per-frame one falls back to
        // 0. If 0.5 is written once, "Horizontal" stays at 0.5 and "Mouse X" reads 0.5 for one
        // frame.
        if (a.hasPending) a.value = a.pending;
        else if (a.perFrame) a.value = 0.0f;
        a.hasPending = false;
    }
    buttonQueue.Latch(buttons);
    touchPadDelta = pendingTouchPadDelta;
    pendingTouchPadDelta = Vec2(0.0f);
}

// Registering a known name only changes its perFrame flag; its value and any pending write stay.
void VirtualInput::RegisterAxis(std::string_view name, bool perFrame) {
    const int i = FindAxis(name);
    if (i >= 0) {
        axes[static_cast<std::size_t>(i)].perFrame = perFrame;
        return;
    }
    Axis a;
    a.name = std::string(name);
    a.perFrame = perFrame;
    axes.push_back(std::move(a));
}

void VirtualInput::RegisterButton(std::string_view name) { ButtonIndex(name); }

int VirtualInput::FindAxis(std::string_view name) const {
    for (std::size_t i = 0; i < axes.size(); ++i)
        if (axes[i].name == name) return static_cast<int>(i);
    return -1;
}

int VirtualInput::FindButton(std::string_view name) const {
    for (std::size_t i = 0; i < buttonNames.size(); ++i)
        if (buttonNames[i] == name) return static_cast<int>(i);
    return -1;
}

// Both vectors grow together and nothing is removed, so an index already waiting in buttonQueue
// stays valid.
int VirtualInput::ButtonIndex(std::string_view name) {
    const int i = FindButton(name);
    if (i >= 0) return i;
    buttonNames.emplace_back(name);
    buttons.emplace_back();
    return static_cast<int>(buttons.size() - 1);
}

float VirtualInput::GetAxis(std::string_view name) const {
    const int i = FindAxis(name);
    return i < 0 ? 0.0f : axes[static_cast<std::size_t>(i)].value;
}

bool VirtualInput::GetButton(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].held;
}
bool VirtualInput::GetButtonDown(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].down;
}
bool VirtualInput::GetButtonUp(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].up;
}

void VirtualInput::SetAxisValue(std::string_view name, float value) {
    int i = FindAxis(name);
    if (i < 0) {
        RegisterAxis(name);
        // RegisterAxis appends a name it does not know, so the new axis is the last one.
        i = static_cast<int>(axes.size() - 1);
    }
    Axis& a = axes[static_cast<std::size_t>(i)];
    // A second write before the latch replaces the first; axis writes are not summed.
    a.pending = value;
    a.hasPending = true;
}

void VirtualInput::SetButtonDown(std::string_view name) { buttonQueue.Queue(ButtonIndex(name), true); }
void VirtualInput::SetButtonUp(std::string_view name) { buttonQueue.Queue(ButtonIndex(name), false); }

}  // namespace engine
