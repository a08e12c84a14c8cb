/*
 * Turns captured pointers into virtual axes and buttons. The stick writes its axes as soon as a
 * pointer event arrives, and they keep that value until it writes again. The pad instead sums its
 * moves and hands them over once per frame in FrameStart, after the frame's pointer events. The
 * button turns presses into button downs and ups. Stick and pad follow one pointer at a time by
 * its id, while a held button counts the fingers on it. Cancel brings each back to rest when the
 * control goes away while pressed.
 */
#include "engine/ui/TouchControls.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// --- Joystick --------------------------------------------------------------------------------

const TypeInfo& Joystick::Reflect() {
    static const auto info = TypeInfo::For<Joystick>("Joystick")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("horizontalAxisName", &Joystick::horizontalAxisName)
                                 .Field("verticalAxisName", &Joystick::verticalAxisName)
                                 .Field("movementRange", &Joystick::movementRange)
                                 .Field("deadZone", &Joystick::deadZone);
    return info;
}

void Joystick::OnEnable() {
    // The base call lists the stick with the UiSystem. Without it, Unregister would return early
    // on disable, Cancel would not run and the axes would keep their last deflection.
    UiControl::OnEnable();
    World().VirtualInput().RegisterAxis(horizontalAxisName);
    World().VirtualInput().RegisterAxis(verticalAxisName);
}

void Joystick::PointerDown(int id, Vec2 position) {
    if (pointer >= 0) return;
    pointer = id;
    // The offset is measured from the centre and not from the landing point, so a press off centre
    // deflects the stick at once.
    Track(position);
}

void Joystick::PointerMove(int id, Vec2 position) {
    if (id == pointer) Track(position);
}

void Joystick::PointerUp(int id, Vec2, bool) {
    if (id != pointer) return;
    pointer = -1;
    Write(Vec2(0.0f));
}

void Joystick::Cancel() {
    pointer = -1;
    Write(Vec2(0.0f));
}

void Joystick::Track(Vec2 position) {
    ScreenRect rect;
    if (!GetScreenRect(rect)) return;
    const float scale = CanvasScale();
    const float range = movementRange * scale;
    // Guards the divisions by range here and below.
    if (range <= 0.0f) return;
    Vec2 offset = position - rect.Center();  // screen pixels, +y down
    const float length = glm::length(offset);
    // Shortens the offset to the rim but keeps its direction. With a range of 200 pixels, an
    // offset of (300, -400) has length 500 and becomes (120, -160), which gives axes of (0.6,
    // 0.8).
    if (length > range) offset *= range / length;
    knob = offset;
    Vec2 v(offset.x / range, -offset.y / range);
    // The rest of the range is not stretched to make up for the dead zone: at 0.2 the output goes
    // from 0 straight to a length of 0.2.
    if (glm::length(v) < deadZone) v = Vec2(0.0f);
    Write(v);
}

void Joystick::Write(Vec2 v) {
    // Track sets knob before calling this, so inside the dead zone the drawn knob snaps back to
    // the centre along with the axes.
    if (v == Vec2(0.0f)) knob = Vec2(0.0f);
    value = v;
    VirtualInput& input = World().VirtualInput();
    input.SetAxisValue(horizontalAxisName, v.x);
    input.SetAxisValue(verticalAxisName, v.y);
}

// --- TouchPad --------------------------------------------------------------------------------

const TypeInfo& TouchPad::Reflect() {
    static const auto info = TypeInfo::For<TouchPad>("TouchPad")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("horizontalAxisName", &TouchPad::horizontalAxisName)
                                 .Field("verticalAxisName", &TouchPad::verticalAxisName)
                                 .Field("sensitivity", &TouchPad::sensitivity);
    return info;
}

void TouchPad::OnEnable() {
    // The base call is what gets FrameStart run, since the UiSystem calls it only on listed
    // controls. Without it, pending would never reach the axes.
    UiControl::OnEnable();
    // Movements of a frame: they fall back to 0 when the pad is still.
    World().VirtualInput().RegisterAxis(horizontalAxisName, true);
    World().VirtualInput().RegisterAxis(verticalAxisName, true);
}

void TouchPad::PointerDown(int id, Vec2 position) {
    if (pointer >= 0) return;
    pointer = id;
    // Landing adds no movement; it only sets the point the first move is measured from.
    last = position;
}

void TouchPad::PointerMove(int id, Vec2 position) {
    if (id != pointer) return;
    const Vec2 d = position - last;
    last = position;
    // The canvas's own factor: a larger HUD must not slow the look down.
    const float scale = World().Ui().CanvasFactor(GetGameObject());
    // Several moves in one frame add up here. At a factor of 2, a move of 10 pixels right and 6 up
    // adds (5, 3).
    pending += Vec2(d.x, -d.y) / scale;
}

void TouchPad::PointerUp(int id, Vec2 position, bool over) {
    if (id != pointer) return;
    // This must come before pointer is cleared, because PointerMove ignores an id that doesn't
    // match. The movement stays in pending for this frame's FrameStart.
    PointerMove(id, position);  // the last stretch still counts
    (void)over;
    pointer = -1;
}

void TouchPad::Cancel() {
    pointer = -1;
    // Drops movement not yet handed over, so it can't show up as a jump when the pad is enabled
    // again.
    pending = Vec2(0.0f);
    frameDelta = Vec2(0.0f);
}

void TouchPad::FrameStart() {
    frameDelta = pending;
    pending = Vec2(0.0f);
    if (frameDelta == Vec2(0.0f)) return;
    VirtualInput& input = World().VirtualInput();
    input.SetAxisValue(horizontalAxisName, frameDelta.x * sensitivity);
    input.SetAxisValue(verticalAxisName, frameDelta.y * sensitivity);
    // The touch pad delta is passed on without sensitivity, which applies to the axes only.
    input.AddTouchPadDelta(frameDelta);
}

// --- TouchButton -----------------------------------------------------------------------------

const TypeInfo& TouchButton::Reflect() {
    static const auto info = TypeInfo::For<TouchButton>("TouchButton")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("buttonName", &TouchButton::buttonName)
                                 .Field("mode", &TouchButton::mode);
    return info;
}

void TouchButton::OnEnable() {
    UiControl::OnEnable();
    World().VirtualInput().RegisterButton(buttonName);
}

void TouchButton::PointerDown(int, Vec2) {
    VirtualInput& input = World().VirtualInput();
    if (mode == TouchButtonMode::Press) {
        // Down and up together: the latch spreads them over this frame and the next.
        input.SetButtonDown(buttonName);
        input.SetButtonUp(buttonName);
        return;
    }
    if (holding) return;  // a second finger on a held button changes nothing
    holding = true;
    input.SetButtonDown(buttonName);
}

void TouchButton::PointerUp(int, Vec2, bool) {
    // The UiSystem lowers the pointer count before it calls this, so a count above 0 means another
    // finger is still on the button. With two fingers down, lifting the first does nothing and
    // lifting the second releases it.
    if (mode != TouchButtonMode::Hold || !holding || PointerCount() > 0) return;
    holding = false;
    World().VirtualInput().SetButtonUp(buttonName);
}

void TouchButton::Cancel() {
    // A Press button never sets holding, so it has nothing to release here.
    if (!holding) return;
    holding = false;
    World().VirtualInput().SetButtonUp(buttonName);
}

}  // namespace engine
