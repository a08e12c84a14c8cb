#pragma once
// Aims all the way in or out from one gesture. The weapons step their field of view a part of the
// way at each "Aiming" or "NotAiming" press, so a held right button (or left trigger), or a tap
// on the on-screen aim or aim-out button, becomes presses on successive frames until the view's
// field of view stops moving. A button takes one transition per frame, so a press is down for a
// frame and up for the next: presses land every other frame.
namespace engine {
class World;
}

namespace client {

class AimHold {
public:
    // The right button or left trigger: down aims in for as long as it is held (a reload or a
    // run that forces the weapon out is followed by aiming in again), up aims all the way out.
    void Hold(bool down);
    // A tap on the on-screen "Aiming" (in) or "NotAiming" (out) button, which presses once itself.
    void Tap(bool in);
    // Once before each World frame, after the frame's events.
    void BeginFrame(engine::World& world);

private:
    enum class Goal { None, In, Out };
    Goal goal = Goal::None;
    bool held = false;
    bool tapped = false;        // the button's own press lands in the coming frame
    int untilNext = 0;          // frames before the next press may go in (0: now)
    Goal pressed = Goal::None;  // the way the last press went
    bool pressRan = false;      // the frame that saw the last press ran game time
    float fovBefore = 0.0f;     // the view's field of view when the last press went in
};

}  // namespace client
