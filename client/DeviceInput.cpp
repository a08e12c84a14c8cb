/*
 * Turns SDL keyboard, mouse, touch and game controller events into input for the World. Handle
 * sorts each event as it arrives: buttons and movement go out at once through the virtual input,
 * the platform input or the UI's pointers, while mouse motion, stick look and aim are kept in
 * members. BeginFrame then turns what was kept into this frame's look axes, so it has to run after
 * the frame's events and before the World's step, as Client::Frame does. One flag, `captured`,
 * decides whether the mouse plays the game or works the on-screen controls like a finger.
 */
#include "client/DeviceInput.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"

namespace client {
namespace {

using engine::Key;

constexpr int kMousePointer = 0;  // finger pointers count up from 1
constexpr float kStickDeadZone = 0.18f;
constexpr float kStickLookSpeed = 900.0f;    // look pixels per second at full deflection
constexpr float kPlatformMouseScale = 0.1f;  // the platform's own "Mouse X" runs at a tenth of a pixel

// Scancodes name a key's place on the board, not its letter, so WASD stays in one spot on any
// layout. The three ranges need Key to run in the same unbroken order as SDL's codes:
// SDL_SCANCODE_C is two past SDL_SCANCODE_A, giving Key::A + 2. A key with no counterpart gives
// Key::None, which the caller does not queue.
Key ToKey(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        // SDL puts 0 after 9, so it cannot join the range above, which starts at 1.
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_GRAVE: return Key::BackQuote;
        default: return Key::None;
    }
}

// Maps a raw axis value to -1..1 with the dead zone taken out. For example 16384 is about 0.5 of
// the travel, and (0.5 - 0.18) / 0.82 gives about 0.39. Triggers go through here too.
float Stick(Sint16 raw) {
    // The raw range reaches -32768, slightly past -1 after the division, hence the clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::abs(v) < kStickDeadZone) return 0.0f;
    // Rescale past the dead zone so small deflections still give small values.
    return std::copysign((std::abs(v) - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

// For buttons that stay down as long as the key does; the caller must pass on the release as well.
// Press is for one-shot actions.
void Hold(engine::World& world, const char* button, bool down) {
    if (down) world.VirtualInput().SetButtonDown(button);
    else world.VirtualInput().SetButtonUp(button);
}

}  // namespace

DeviceInput::DeviceInput(SDL_Window* w) : window(w) {
    // Touch gives its own events; synthetic mouse events from it would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The same in the other direction: a mouse click must not arrive a second time as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// Controllers have to be closed while SDL is still running; Client's destructor drops this object
// before it calls SDL_Quit.
DeviceInput::~DeviceInput() {
    for (auto& [id, controller] : controllers) SDL_GameControllerClose(controller);
    if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
}

// While captured, SDL hides the cursor and reports relative motion. Asking for the current state
// does nothing, so callers need not check first.
void DeviceInput::SetCursorCaptured(bool on) {
    if (on == captured) return;
    captured = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    // Motion gathered before the switch belongs to the old mode and would otherwise turn the view
    // on the next frame.
    mouseDx = mouseDy = 0.0f;
}

// Gives each touching finger a small pointer number for the UI. Only a finger going down may
// create one; a move or lift of an unknown finger gets -1. Handle erases the entry on lift, and
// since the counter only goes up, the next touch gets a fresh number.
int DeviceInput::FingerPointer(SDL_FingerID finger, bool create) {
    auto found = fingers.find(finger);
    if (found != fingers.end()) return found->second;
    if (!create) return -1;
    return fingers[finger] = nextFinger++;
}

// Tells a screen that is played from a plain menu by looking for a movement stick or look pad
// among the UI's controls; MouseButton takes the cursor only on the former.
bool DeviceInput::GameplayControls(engine::World& world) const {
    for (engine::UiControl* c : world.Ui().Controls())
        if (dynamic_cast<engine::Joystick*>(c) || dynamic_cast<engine::TouchPad*>(c)) return true;
    return false;
}

// A one-shot press for actions with no held state, such as choosing a slot or ending a run.
void DeviceInput::Press(engine::World& world, const char* button) {
    // Down then up before the frame: the latch shows it down for one whole frame.
    world.VirtualInput().SetButtonDown(button);
    world.VirtualInput().SetButtonUp(button);
}

// Shared by fingers and the free mouse. The two aim buttons also tell `aim` about the tap, so its
// state follows whether the player aims by touch, mouse or trigger. The UI gets the press in every
// case, and empty space simply fails the cast.
void DeviceInput::PointerDown(engine::World& world, int id, float x, float y) {
    if (auto* button = dynamic_cast<engine::TouchButton*>(world.Ui().ControlAt({x, y}))) {
        if (button->buttonName == "Aiming") aim.Tap(true);
        if (button->buttonName == "NotAiming") aim.Tap(false);
    }
    world.Ui().PointerDown(id, x, y);
}

// Remembers the slot so that Tab and the controller's Y can ask for the other one. Asking for the
// current slot still sends its press.
void DeviceInput::SwitchSlot(engine::World& world, bool primary) {
    primarySlot = primary;
    Press(world, primary ? "primary" : "secondary");
}

void DeviceInput::TogglePause(engine::World& world) {
    // The arenas pause through their own buttons (bound to the manager's Pause and Continue);
    // pressing the live one keeps the panel, the time scale and the game's state in step. Only
    // a button a finger could reach counts (not one under the game-over panel), and only one
    // that is for this (not Restart, which continues too after restarting).
    const bool running = world.Time().timeScale > 0.0f;
    // Chosen once before the search, so a click that changes the time scale cannot make the same
    // key press go on to hit the opposite button.
    const char* wanted = running ? "Pause" : "Continue";
    for (engine::UiControl* c : world.Ui().Controls()) {
        auto* button = dynamic_cast<engine::Button*>(c);
        // The empty check has to come before front(), which is undefined on an empty list. Only
        // the first bound operation counts, which is how a button that continues as a later step
        // is passed over.
        if (!button || !button->interactable || button->onClick.empty() || button->onClick.front().operation != wanted)
            continue;
        engine::ScreenRect rect;
        // Asking the UI what lies at the button's centre gives the button itself only when nothing
        // covers it there.
        if (!button->GetScreenRect(rect) || world.Ui().ControlAt(rect.Center()) != button) continue;
        button->Click();
        // The cursor is freed on Continue as well as on Pause, and also when no button matched; a
        // click on the look pad or on empty space takes it again.
        SetCursorCaptured(false);
        return;
    }
    SetCursorCaptured(false);
}

// Adds keys and stick, then clamps. D held with the stick half right gives 1 + 0.5, cut to 1; A
// and D together cancel to 0. It runs when a key or stick changes, not every frame, so whoever
// alters one of those members must call it.
void DeviceInput::WriteMovement(engine::World& world) {
    const float h = std::clamp(static_cast<float>(keyD - keyA) + stickX, -1.0f, 1.0f);
    const float v = std::clamp(static_cast<float>(keyW - keyS) + stickY, -1.0f, 1.0f);
    world.VirtualInput().SetAxisValue("Horizontal", h);
    world.VirtualInput().SetAxisValue("Vertical", v);
}

void DeviceInput::Key(const SDL_KeyboardEvent& key, engine::World& world) {
    // A held key sends repeats; letting them through would flip the slot or the pause over and
    // over.
    if (key.repeat) return;
    const bool down = key.type == SDL_KEYDOWN;
    // Inside this class the bare name Key finds this method, so the enum needs its namespace.
    const engine::Key k = ToKey(key.keysym.scancode);
    if (k != engine::Key::None) world.Input().QueueKey(k, down);
    switch (key.keysym.scancode) {
        case SDL_SCANCODE_W:
            keyW = down;
            WriteMovement(world);
            break;
        case SDL_SCANCODE_A:
            keyA = down;
            WriteMovement(world);
            break;
        case SDL_SCANCODE_S:
            keyS = down;
            WriteMovement(world);
            break;
        case SDL_SCANCODE_D:
            keyD = down;
            WriteMovement(world);
            break;
        case SDL_SCANCODE_SPACE: Hold(world, "Jump", down); break;
        case SDL_SCANCODE_LSHIFT:
            Hold(world, "Fire3", down);
            // Letting go of the run key also sends its own one-shot press, as the left stick
            // button does.
            if (!down) Press(world, "StopRun");
            break;
        case SDL_SCANCODE_R: Hold(world, "Reload", down); break;
        case SDL_SCANCODE_G: Hold(world, "Grenade", down); break;
        case SDL_SCANCODE_TAB:
            if (down) SwitchSlot(world, !primarySlot);
            break;
        case SDL_SCANCODE_ESCAPE:
            if (down) TogglePause(world);
            break;
        default: break;
    }
}

void DeviceInput::MouseButton(const SDL_MouseButtonEvent& button, engine::World& world) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // 0, 1 and 2 are the button numbers the platform input is given; extra side buttons become -1
    // and are dropped further down.
    const int index = button.button == SDL_BUTTON_LEFT     ? 0
                      : button.button == SDL_BUTTON_RIGHT  ? 1
                      : button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
    mouseX = static_cast<float>(button.x);
    mouseY = static_cast<float>(button.y);
    // Handled before the check for a free cursor, because that branch ignores the right button and
    // the aim would stay held.
    if (index == 1 && !down && aimButtonHeld) {
        // Let go wherever the cursor is now (freed by a pause meanwhile, say): aim out, and the
        // platform's button ("Fire2") goes up with it.
        aimButtonHeld = false;
        aim.Hold(false);
        // When the cursor is still captured, the general queueing below sends this release, so
        // sending it here too would double it.
        if (!captured) world.Input().QueueMouseButton(1, false);
    }
    if (!captured) {
        // A free cursor works the on-screen controls like a finger.
        if (index != 0) return;
        if (down) {
            // A look pad is what the mouse itself replaces: a click on it takes the cursor.
            engine::UiControl* control = world.Ui().ControlAt({mouseX, mouseY});
            if (control && !dynamic_cast<engine::TouchPad*>(control)) {
                PointerDown(world, kMousePointer, mouseX, mouseY);
                mousePointerDown = true;
            } else if (GameplayControls(world) && world.Time().timeScale > 0.0f) {
                // Reached by clicking a look pad or empty space. A menu or a paused game keeps its
                // cursor. This click returns without firing; the next one does.
                SetCursorCaptured(true);
            }
        } else if (mousePointerDown) {
            world.Ui().PointerUp(kMousePointer, mouseX, mouseY);
            mousePointerDown = false;
        }
        return;
    }
    if (index >= 0) world.Input().QueueMouseButton(index, down);
    if (index == 0) Hold(world, "Fire4", down);
    if (index == 1 && down) {
        // Remembered apart from `captured`, so the release is still recognised after the cursor
        // has been freed.
        aimButtonHeld = true;
        aim.Hold(true);
    }
}

void DeviceInput::ControllerAxis(const SDL_ControllerAxisEvent& axis, engine::World& world) {
    const float v = Stick(axis.value);
    switch (axis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            stickX = v;
            WriteMovement(world);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // SDL's stick y grows downward, while "Vertical" is positive for forward, as with W.
            stickY = -v;
            WriteMovement(world);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX: lookX = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: lookY = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // Axis events stream in while a trigger moves, so only a change of side is passed on.
            // The value has already lost its dead zone, so 0.5 here is about 0.59 of the real
            // travel: 0.18 + 0.5 * 0.82.
            if ((v > 0.5f) != triggerFire) {
                triggerFire = v > 0.5f;
                Hold(world, "Fire4", triggerFire);
                world.Input().QueueMouseButton(0, triggerFire);
            }
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            if ((v > 0.5f) != triggerAim) {
                triggerAim = v > 0.5f;
                aim.Hold(triggerAim);
                world.Input().QueueButton("Fire2", triggerAim);
            }
            break;
        default: break;
    }
}

// Y flips between the slots, while the shoulders each ask for a fixed one. Slot and pause act on
// the press alone; the held actions need both edges.
void DeviceInput::ControllerButton(const SDL_ControllerButtonEvent& button, engine::World& world) {
    const bool down = button.type == SDL_CONTROLLERBUTTONDOWN;
    switch (button.button) {
        case SDL_CONTROLLER_BUTTON_A: Hold(world, "Jump", down); break;
        case SDL_CONTROLLER_BUTTON_X: Hold(world, "Reload", down); break;
        case SDL_CONTROLLER_BUTTON_B: Hold(world, "Grenade", down); break;
        case SDL_CONTROLLER_BUTTON_Y:
            if (down) SwitchSlot(world, !primarySlot);
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            if (down) SwitchSlot(world, true);
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            if (down) SwitchSlot(world, false);
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            Hold(world, "Fire3", down);
            world.Input().QueueButton("Fire3", down);
            if (!down) Press(world, "StopRun");
            break;
        case SDL_CONTROLLER_BUTTON_START:
            if (down) TogglePause(world);
            break;
        default: break;
    }
}

// Returns true for the device events it deals with. Window events give false even when they free
// the cursor, as they are not input.
bool DeviceInput::Handle(const SDL_Event& event, engine::World& world) {
    int w = 1, h = 1;
    SDL_GetWindowSize(window, &w, &h);
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(event.key, world); return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A second guard against touches posing as a mouse, should SDL send them despite the
            // hint.
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;
            MouseButton(event.button, world);
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (captured) {
                // Several motions can arrive between frames, so they are summed until BeginFrame
                // uses them.
                mouseDx += static_cast<float>(event.motion.xrel);
                mouseDy += static_cast<float>(event.motion.yrel);
            } else {
                mouseX = static_cast<float>(event.motion.x);
                mouseY = static_cast<float>(event.motion.y);
                if (mousePointerDown) world.Ui().PointerMove(kMousePointer, mouseX, mouseY);
            }
            return true;
        case SDL_MOUSEWHEEL:
            // Wheel up picks the primary slot, down the secondary. A purely sideways scroll has y
            // of 0 and must not count as down.
            if (event.wheel.y != 0) SwitchSlot(world, event.wheel.y > 0);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window; the UI wants window points.
            // At a width of 1280, 0.25 becomes 320.
            const float x = event.tfinger.x * static_cast<float>(w), y = event.tfinger.y * static_cast<float>(h);
            const int id = FingerPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0) return true;  // a finger that went down before the window saw it
            if (event.type == SDL_FINGERDOWN) {
                PointerDown(world, id, x, y);
            } else if (event.type == SDL_FINGERMOTION) {
                world.Ui().PointerMove(id, x, y);
            } else {
                world.Ui().PointerUp(id, x, y);
                fingers.erase(event.tfinger.fingerId);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
                // The added event carries a device index, but the removed event and the map use
                // the instance id, so it is looked up here.
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                // SDL counts opens of the same device, so a repeated add gives back its extra open
                // and leaves the stored one valid.
                if (controllers.count(id)) SDL_GameControllerClose(c);
                else controllers[id] = c;
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto found = controllers.find(event.cdevice.which); found != controllers.end()) {
                SDL_GameControllerClose(found->second);
                controllers.erase(found);
                // A pad pulled mid-move must not leave the player walking.
                stickX = stickY = lookX = lookY = 0.0f;
                // All pads share these stick values, so the zeros have to be written out now;
                // another pad still in use sets them again with its next axis event.
                WriteMovement(world);
                // Only a trigger that was down is released, so unplugging an idle pad does not cut
                // off fire held with the mouse.
                if (triggerFire) Hold(world, "Fire4", false), world.Input().QueueMouseButton(0, false);
                triggerFire = false;
                if (triggerAim) aim.Hold(false), world.Input().QueueButton("Fire2", false);
                triggerAim = false;
            }
            return true;
        case SDL_CONTROLLERAXISMOTION: ControllerAxis(event.caxis, world); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: ControllerButton(event.cbutton, world); return true;
        case SDL_WINDOWEVENT:
            // A cursor held by a window the player has left would be lost to the desktop.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                SetCursorCaptured(false);
            return false;
        default: return false;
    }
}

// Makes the frame's look from mouse and stick together. Mouse motion is already a distance and is
// not scaled by time; the stick is a speed and is. At 1/60 s and sensitivity 1, full deflection
// adds 900 / 60 = 15 pixels.
void DeviceInput::BeginFrame(engine::World& world, float realDelta) {
    aim.BeginFrame(world);
    const engine::PlayerSettings& settings = world.Settings().Values();
    float dx = mouseDx * settings.lookSensitivity;
    float dy = -mouseDy * settings.lookSensitivity;  // screen y runs down, look axes up
    // Cleared every frame, so each motion turns the view once.
    mouseDx = mouseDy = 0.0f;
    const float stick = kStickLookSpeed * settings.lookSensitivity * realDelta;
    dx += lookX * stick;
    // Stick y also grows downward, so it is subtracted to match the flipped mouse.
    dy -= lookY * stick;
    // Inverted after the two are summed, so the setting covers both mouse and stick.
    if (settings.invertLook) dy = -dy;
    // Per-frame axes read 0 unless set again, so a still mouse writes nothing (and leaves the
    // touch pad its say).
    if (dx != 0.0f || dy != 0.0f) {
        world.VirtualInput().SetAxisValue("Mouse X", dx);
        world.VirtualInput().SetAxisValue("Mouse Y", dy);
        // The platform's axes carry the same look at their smaller scale: 15 pixels become 1.5.
        world.Input().SetAxis("Mouse X", dx * kPlatformMouseScale);
        world.Input().SetAxis("Mouse Y", dy * kPlatformMouseScale);
    }
}

}  // namespace client
