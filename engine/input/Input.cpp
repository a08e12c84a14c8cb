/*
 * Turns key, mouse and button events and externally set axis values into per-frame state read by
 * name. The Queue methods and SetAxis hold input back until BeginFrame latches it and works out
 * every button and axis, so the getters give steady answers between two BeginFrame calls. A
 * button's index is shared by buttons, fedButtons and buttonQueue. Feeding an unknown name adds
 * it, while reading one gives false or zero.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {
namespace {
constexpr float kAxisSpeed = 3.0f;  // units per second a keyboard axis eases by
}

Input::Input() {
    buttons.reserve(16);
    fedButtons.reserve(16);
    axes.reserve(16);
    // A mouse button of -1 means none: BeginFrame indexes mouse only for zero and above.
    const auto bind = [this](const char* name, Key a, Key b, int mouseButton) {
        Button& button = buttons[static_cast<std::size_t>(AddButton(name))];
        button.keys[0] = a;
        button.keys[1] = b;
        button.mouse = mouseButton;
    };
    bind("Fire1", Key::LeftControl, Key::None, 0);
    bind("Fire2", Key::LeftAlt, Key::None, 1);
    bind("Fire3", Key::LeftShift, Key::None, 2);
    bind("Jump", Key::Space, Key::None, -1);
    bind("Submit", Key::Return, Key::None, -1);
    bind("Cancel", Key::Escape, Key::None, -1);
    Axis& horizontal = axes[static_cast<std::size_t>(AddAxis("Horizontal", false))];
    horizontal.negative[0] = Key::A;
    horizontal.negative[1] = Key::LeftArrow;
    horizontal.positive[0] = Key::D;
    horizontal.positive[1] = Key::RightArrow;
    Axis& vertical = axes[static_cast<std::size_t>(AddAxis("Vertical", false))];
    vertical.negative[0] = Key::S;
    vertical.negative[1] = Key::DownArrow;
    vertical.positive[0] = Key::W;
    vertical.positive[1] = Key::UpArrow;
    AddAxis("Mouse X", true);
    AddAxis("Mouse Y", true);
    AddAxis("Mouse ScrollWheel", true);
}

void Input::BeginFrame(double unscaledTime) {
    // A clock that steps back counts as no time passed; a negative step would push axes away from
    // their targets.
    const float dt = static_cast<float>(std::max(0.0, unscaledTime - lastTime));
    lastTime = unscaledTime;
    // Latched before the loops, which would otherwise work from the previous frame's fedButtons
    // and mouse.
    keyQueue.Latch(keys);
    mouseQueue.Latch(mouse);
    buttonQueue.Latch(fedButtons);

    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button& b = buttons[i];
        // Edges come from the merged state, not from each source: with Space held, feeding Jump as
        // well gives no second down, and up waits until the last source lets go.
        const bool wasHeld = b.combined.held;
        const bool held = fedButtons[i].held || Held(b.keys[0]) || Held(b.keys[1]) ||
                          (b.mouse >= 0 && mouse[static_cast<std::size_t>(b.mouse)].held);
        // A fed tap inside one frame shows as down; its release is latched next frame.
        b.combined.held = held;
        b.combined.down = held && !wasHeld;
        b.combined.up = !held && wasHeld;
    }

    for (Axis& a : axes) {
        // The last value set before the frame wins. Without one, a per-frame axis such as Mouse X
        // drops to zero, while the others keep their value.
        if (a.hasPending) a.set = a.pending;
        else if (a.perFrame) a.set = 0.0f;
        a.hasPending = false;
        const bool neg = Held(a.negative[0]) || Held(a.negative[1]);
        const bool pos = Held(a.positive[0]) || Held(a.positive[1]);
        // Opposite directions held together cancel to zero.
        a.keys = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
        if (a.keys != 0.0f && a.smoothed * a.keys < 0.0f) a.smoothed = 0.0f;  // reversing snaps through zero
        // At 60 frames a second a step is 3 / 60 = 0.05, so easing from 0 to 1 takes about 20
        // frames. The min and max below land exactly on the target, which the zero test in GetAxis
        // relies on.
        const float step = kAxisSpeed * dt;
        if (a.smoothed < a.keys) a.smoothed = std::min(a.keys, a.smoothed + step);
        else a.smoothed = std::max(a.keys, a.smoothed - step);
    }
}

int Input::FindButton(std::string_view name) const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].name == name) return static_cast<int>(i);
    return -1;
}

int Input::FindAxis(std::string_view name) const {
    for (std::size_t i = 0; i < axes.size(); ++i)
        if (axes[i].name == name) return static_cast<int>(i);
    return -1;
}

// Grows both vectors together, since BeginFrame uses one index for both. Duplicates are not
// checked here, and FindButton returns the first match, so look the name up beforehand.
int Input::AddButton(std::string_view name) {
    Button b;
    b.name = std::string(name);
    buttons.push_back(std::move(b));
    fedButtons.emplace_back();
    return static_cast<int>(buttons.size() - 1);
}

int Input::AddAxis(std::string_view name, bool perFrame) {
    Axis a;
    a.name = std::string(name);
    a.perFrame = perFrame;
    axes.push_back(std::move(a));
    return static_cast<int>(axes.size() - 1);
}

bool Input::GetButton(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].combined.held;
}
bool Input::GetButtonDown(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].combined.down;
}
bool Input::GetButtonUp(std::string_view name) const {
    const int i = FindButton(name);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].combined.up;
}

float Input::GetAxis(std::string_view name) const {
    const int i = FindAxis(name);
    if (i < 0) return 0.0f;
    const Axis& a = axes[static_cast<std::size_t>(i)];
    // Keyboard easing hides the set value until it is back at exactly zero, a third of a second
    // after releasing a fully eased key.
    return a.smoothed != 0.0f ? a.smoothed : a.set;
}

float Input::GetAxisRaw(std::string_view name) const {
    const int i = FindAxis(name);
    if (i < 0) return 0.0f;
    const Axis& a = axes[static_cast<std::size_t>(i)];
    // Without easing, the set value shows again in the first frame the keys no longer count.
    return a.keys != 0.0f ? a.keys : a.set;
}

bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < kMouseButtons && mouse[static_cast<std::size_t>(button)].held;
}
bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && mouse[static_cast<std::size_t>(button)].down;
}
bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < kMouseButtons && mouse[static_cast<std::size_t>(button)].up;
}

void Input::QueueKey(Key key, bool down) {
    if (key == Key::None || Index(key) == 0) return;
    keyQueue.Queue(static_cast<int>(key), down);
}

void Input::QueueButton(std::string_view name, bool down) {
    // The queued index stays valid until the latch because buttons are only ever appended.
    int i = FindButton(name);
    if (i < 0) i = AddButton(name);
    buttonQueue.Queue(i, down);
}

void Input::SetAxis(std::string_view name, float value) {
    int i = FindAxis(name);
    // An axis created here is not per-frame, so it holds its value until the next SetAxis.
    if (i < 0) i = AddAxis(name, false);
    Axis& a = axes[static_cast<std::size_t>(i)];
    a.pending = value;
    a.hasPending = true;
}

void Input::QueueMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtons) return;
    mouseQueue.Queue(button, down);
}

}  // namespace engine
