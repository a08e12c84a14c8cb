#pragma once
// The window build: one SDL window with an OpenGL 3.3 core context, drawing a World, feeding
// it device input and giving it the audio device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/DeviceInput.h"
#include "engine/ui/UiScreen.h"

struct SDL_Window;

namespace engine {
class World;
struct WorldOptions;
}  // namespace engine

namespace client {

class Backdrop;
class SceneRenderer;
class UiRenderer;
class LoadingNote;

struct WindowSettings {
    int width = 1280;  // window size in screen points
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;        // for tests: a window that is never shown
    bool audio = true;          // open the audio device (a missing one only warns)
    engine::UiInsets safeArea;  // screen points at each edge the interface keeps clear (none on a desktop)
};

class Client {
public:
    // Opens the window on `world`. Null with `error` set when there is no display or no
    // OpenGL 3.3 context; the World is left as it was.
    static std::unique_ptr<Client> Create(engine::World& world, const WindowSettings& settings, std::string& error);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Takes every pending window event: input into the World, quit, F3 (frame rate), F11 and
    // Alt+Enter (fullscreen), resizes; losing focus or being minimised tells the World's
    // Application (an arena pauses).
    void PumpEvents();
    // One World frame of `realDelta` seconds with this window's input, then draws it; shows it
    // unless `present` is false (a screenshot reads the frame first).
    void Frame(double realDelta, bool present = true);
    // Runs before each World frame's step, after the device input is fed.
    void SetBeforeFrame(std::function<void(engine::World&)> hook) { beforeFrame = std::move(hook); }
    // A live backdrop drawn in place of the World's view while it shows the backdrop's scene.
    void SetBackdrop(std::unique_ptr<Backdrop> shown);
    const Backdrop* CurrentBackdrop() const { return backdrop.get(); }
    // Draws the current state (no World frame), optionally with a note in the middle.
    void Draw(const std::string& centreNote = {});
    void Present();
    // From the World's end of frame: when a scene load is pending, draws and shows the frame
    // with a loading note, so the wait for the new scene is not a frozen picture.
    void ShowLoadingNote();
    int LoadingNotesShown() const { return loadingNotesShown; }

    // The last drawn frame as RGBA rows, top row first; drawable pixels.
    void ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    bool SaveScreenshot(const std::string& path, std::string& error) const;

    bool QuitRequested() const { return quit; }
    void SetDrawingEnabled(bool on) { drawing = on; }  // off: frames run, nothing is drawn (benchmarks)
    void SetFullscreen(bool on);
    // What the platform covers at the screen's edges (SDL 2 reports none; the web build and
    // --safe-area set it).
    void SetSafeArea(engine::UiInsets insets) { safeArea = insets; }
    SDL_Window* Window() const { return window; }
    DeviceInput& Input() { return *input; }
    const SceneRenderer& Renderer() const { return *scene; }
    SceneRenderer& Renderer() { return *scene; }

private:
    std::function<void(engine::World&)> beforeFrame;
    explicit Client(engine::World& world);

    engine::World& world;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<DeviceInput> input;
    std::unique_ptr<LoadingNote> loadingNote;  // shows "Loading..." while a scene is built
    std::unique_ptr<Backdrop> backdrop;
    engine::UiInsets safeArea;
    bool quit = false;
    bool drawing = true;
    bool showFps = false;
    bool fullscreen = false;
    bool audioOpened = false;
    double fpsClock = 0.0;
    int fpsFrames = 0;
    int loadingNotesShown = 0;
    std::string fpsText;
};

// What `horde` without --headless runs.
struct ClientOptions {
    std::string scene = "Menu";
    std::uint64_t seed = 1;
    WindowSettings window;
    std::string screenshot;  // when set: render `frames` frames at 1/60 s, write this PNG, exit
    int frames = 60;
    // When above 0, the drawing benchmark: the figure scene (client/FigureScene.h) instead of
    // `scene`, drawn at real time for this many seconds after a warm-up, then one JSON line with
    // the frames per second on standard output, and the loop stops.
    double drawBenchSeconds = 0.0;
    // Called before every World frame, after the window's own input: the attract mode's bot.
    std::function<void(engine::World&)> beforeFrame;
    // The scene `backdropScene` (none when empty) is shown live behind the scene `backdropBehind`.
    std::string backdropBehind = "Menu";
    std::string backdropScene;
};

// Runs the game in a window until it is closed or quits. Returns the process status: 0, 1 when
// the screenshot could not be written, 2 for a bad scene or when no window can open (the
// message points to the headless mode).
int RunClient(const ClientOptions& options, const std::function<void(engine::WorldOptions&)>& useGame);

}  // namespace client
