#pragma once
// Keyboard, mouse, multi-touch and gamepads into the World's input and virtual input.
//
// Every key also reaches Input as itself, so the behaviours that read keys directly keep their
// meaning; the bindings below only add virtual axes and buttons on keys those behaviours give
// the same sense (W/A/S/D walk, left Shift runs, R reloads, G throws) or on keys none of them read.
//   W/A/S/D "Horizontal"/"Vertical"; mouse (captured) "Mouse X"/"Mouse Y"; left button "Fire4";
//   right button (and left trigger) held aims all the way in and released all the way out
//   ("Aiming" / "NotAiming" presses, see AimHold); Space "Jump"; left Shift "Fire3"
//   held, "StopRun" on release; R "Reload"; G "Grenade"; wheel up "primary", wheel down
//   "secondary", Tab the other slot; Esc pauses (or continues) and frees the cursor, as losing
//   the window's focus or minimising it does.
// With the cursor free, the mouse is one more pointer on the on-screen controls; a click on no
// control in a scene with on-screen movement controls captures the cursor for looking. A finger
// or the free cursor landing on the on-screen "Aiming" or "NotAiming" button aims all the way.
#include <SDL.h>

#include <map>
#include <string>

#include "client/AimHold.h"

namespace engine {
class World;
}

namespace client {

class DeviceInput {
public:
    // Look sensitivity and inversion come from the World's settings, read every frame.
    explicit DeviceInput(SDL_Window* window);
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    // Feeds one event into `world`; returns false for events it has no use for.
    bool Handle(const SDL_Event& event, engine::World& world);
    // Writes what accumulates over a frame (mouse and stick look); call once before World::Frame.
    void BeginFrame(engine::World& world, float realDelta);

    bool CursorCaptured() const { return captured; }
    void SetCursorCaptured(bool on);

private:
    void Key(const SDL_KeyboardEvent& key, engine::World& world);
    void MouseButton(const SDL_MouseButtonEvent& button, engine::World& world);
    void ControllerAxis(const SDL_ControllerAxisEvent& axis, engine::World& world);
    void ControllerButton(const SDL_ControllerButtonEvent& button, engine::World& world);
    void WriteMovement(engine::World& world);
    void Press(engine::World& world, const char* button);              // one went-down, released next frame
    void PointerDown(engine::World& world, int id, float x, float y);  // a finger or the free cursor
    void SwitchSlot(engine::World& world, bool primary);
    void TogglePause(engine::World& world);
    int FingerPointer(SDL_FingerID finger, bool create);
    bool GameplayControls(engine::World& world) const;

    SDL_Window* window;
    bool captured = false;
    bool mousePointerDown = false;         // the free cursor is holding an on-screen control
    float mouseX = 0.0f, mouseY = 0.0f;    // the free cursor, window pixels
    float mouseDx = 0.0f, mouseDy = 0.0f;  // captured movement since the last frame
    bool keyW = false, keyA = false, keyS = false, keyD = false;
    float stickX = 0.0f, stickY = 0.0f, lookX = 0.0f, lookY = 0.0f;
    bool triggerFire = false, triggerAim = false;
    bool primarySlot = true;
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 1;
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    AimHold aim;
    bool aimButtonHeld = false;  // the right button went down while the cursor was captured
};

}  // namespace client
