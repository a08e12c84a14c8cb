#pragma once
// What the running program exposes to the game: quitting, and the window losing focus.
#include <functional>

namespace engine {

struct Application {
    bool quitRequested = false;  // the host loop ends after the frame in which this is set
    void Quit() { quitRequested = true; }

    // The window lost focus or was minimised (the client says so between frames). The World
    // runs `onFocusLost` at the start of the next frame, before its time step, guarded; the
    // game sets it when it installs (an arena pauses).
    void FocusLost() { focusLostPending = true; }
    std::function<void()> onFocusLost;
    bool focusLostPending = false;
};

}  // namespace engine
