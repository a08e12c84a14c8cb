#include "client/AimHold.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"

namespace client {
namespace {

// A press that moved the view by less than this has reached the end (the weapons approach their
// target by a share of the way, so they come to rest within rounding of it).
constexpr float kSettledDegrees = 0.01f;

float ViewFieldOfView(engine::World& world) {
    const engine::Camera* view = world.Render().MainCamera();
    return view ? view->fieldOfView : 0.0f;
}

}  // namespace

void AimHold::Hold(bool down) {
    held = down;
    goal = down ? Goal::In : Goal::Out;
}

void AimHold::Tap(bool in) {
    held = false;
    goal = in ? Goal::In : Goal::Out;
    tapped = true;
}

void AimHold::BeginFrame(engine::World& world) {
    // The time of the frame that just ran: a frame that ran none (a paused game) moved nothing.
    const bool timeRan = world.Time().deltaTime > 0.0f;
    if (tapped) {
        // The on-screen button's press goes in with this frame: count it as ours.
        tapped = false;
        fovBefore = ViewFieldOfView(world);
        pressed = goal;
        untilNext = 2;
        return;
    }
    if (untilNext > 0) {
        if (--untilNext == 1) pressRan = timeRan;  // the press's own frame has just run
        if (untilNext > 0) return;
    }
    if (goal == Goal::None || !timeRan) return;
    const float fov = ViewFieldOfView(world);
    // At rest after a press the same way: the end is reached (one the other way says nothing).
    if (pressRan && pressed == goal && !held && std::abs(fov - fovBefore) < kSettledDegrees) {
        goal = Goal::None;
        return;
    }
    const char* button = goal == Goal::In ? "Aiming" : "NotAiming";
    world.VirtualInput().SetButtonDown(button);
    world.VirtualInput().SetButtonUp(button);
    fovBefore = fov;
    pressed = goal;
    pressRan = false;
    untilNext = 2;
}

}  // namespace client
