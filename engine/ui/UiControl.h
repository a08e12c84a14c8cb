#pragma once
// The base of every interface element that takes pointers (buttons, joystick, touch pad).
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace engine {

class UiSystem;

class UiControl : public Behaviour {
public:
    // Pointers currently captured by this control (for drawing the pressed state).
    int PointerCount() const { return pointerCount; }
    bool IsPressed() const { return pointerCount > 0; }
    // The control's screen rectangle now; false when it is on no canvas.
    bool GetScreenRect(ScreenRect& out) const;
    // An on-screen game control (joystick, touch button): the player's control size and opacity
    // apply to it on a HUD canvas.
    virtual bool OnScreenControl() const { return false; }

protected:
    // A live control is on the interface's list; hidden or disabled, it takes no pointers and
    // lets go of those it held. Overrides must call these.
    void OnEnable() override;
    void OnDisable() override;

    // Positions are screen pixels, origin top left. Every pointer that went down on the control
    // comes back here until it goes up, wherever it moves.
    virtual void PointerDown(int id, Vec2 position) { (void)id, (void)position; }
    virtual void PointerMove(int id, Vec2 position) { (void)id, (void)position; }
    // `over`: the pointer went up inside this control's rectangle.
    virtual void PointerUp(int id, Vec2 position, bool over) { (void)id, (void)position, (void)over; }
    // Lost every pointer without an up (hidden, disabled, destroyed): return to rest.
    virtual void Cancel() {}
    // Once per frame, after the frame's pointer events, before the virtual input latches.
    virtual void FrameStart() {}

    // Screen pixels per reference pixel of this control's canvas (1 when on no canvas).
    float CanvasScale() const;

private:
    friend class UiSystem;
    int pointerCount = 0;
    bool registered = false;
};

}  // namespace engine
