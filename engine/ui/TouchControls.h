#pragma once
// On-screen controls that feed the virtual input: a joystick, a touch pad and touch buttons.
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/ui/UiControl.h"

namespace engine {

// A stick centred on its rectangle: a finger's offset from the centre, up to movementRange,
// gives the two axes in [-1, 1] (+x right, +y up). Letting go returns both to 0.
class Joystick final : public UiControl {
    ENGINE_REFLECT()
public:
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    float movementRange = 100.0f;  // reference pixels of travel for a full axis
    float deadZone = 0.0f;         // fraction of the range that still reads 0

    Vec2 Value() const { return value; }
    bool OnScreenControl() const override { return true; }
    // The knob's offset from the centre in screen pixels (+y down), for drawing.
    Vec2 KnobOffset() const { return knob; }

protected:
    void OnEnable() override;
    void PointerDown(int id, Vec2 position) override;
    void PointerMove(int id, Vec2 position) override;
    void PointerUp(int id, Vec2 position, bool over) override;
    void Cancel() override;

private:
    void Track(Vec2 position);
    void Write(Vec2 v);
    int pointer = -1;  // the finger that drives it; others that land on it are held and ignored
    Vec2 value{0.0f};
    Vec2 knob{0.0f};
};

// A drag area: the pointer's movement in each frame, in reference pixels (+y up), is both its
// FrameDelta and, times sensitivity, the axes (which read 0 in a frame without movement).
class TouchPad final : public UiControl {
    ENGINE_REFLECT()
public:
    std::string horizontalAxisName = "Mouse X";
    std::string verticalAxisName = "Mouse Y";
    float sensitivity = 1.0f;

    // This frame's movement of the finger that drives the pad.
    Vec2 FrameDelta() const { return frameDelta; }

protected:
    void OnEnable() override;
    void PointerDown(int id, Vec2 position) override;
    void PointerMove(int id, Vec2 position) override;
    void PointerUp(int id, Vec2 position, bool over) override;
    void Cancel() override;
    void FrameStart() override;

private:
    int pointer = -1;
    Vec2 last{0.0f};
    Vec2 pending{0.0f};
    Vec2 frameDelta{0.0f};
};

enum class TouchButtonMode {
    Hold,   // the virtual button is down while a finger is on the control
    Press,  // a finger landing gives one went-down; the button is released the next frame
};

template <>
struct EnumNames<TouchButtonMode> {
    static constexpr std::pair<TouchButtonMode, const char*> kNames[] = {
        {TouchButtonMode::Hold, "Hold"},
        {TouchButtonMode::Press, "Press"},
    };
};

// An on-screen button that drives a virtual button ("Fire", "Jump", "Aiming" ...).
class TouchButton final : public UiControl {
    ENGINE_REFLECT()
public:
    std::string buttonName = "Fire";
    TouchButtonMode mode = TouchButtonMode::Hold;

    bool OnScreenControl() const override { return true; }

protected:
    void OnEnable() override;
    void PointerDown(int id, Vec2 position) override;
    void PointerUp(int id, Vec2 position, bool over) override;
    void Cancel() override;

private:
    bool holding = false;
};

}  // namespace engine
