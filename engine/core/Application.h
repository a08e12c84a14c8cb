#pragma once
// What the running program exposes to the game: quitting.
namespace engine {

struct Application {
    bool quitRequested = false;  // the host loop ends after the frame in which this is set
    void Quit() { quitRequested = true; }
};

}  // namespace engine
