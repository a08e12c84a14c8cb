#include "client/Client.h"

#include <SDL.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "client/Backdrop.h"
#include "client/FigureScene.h"
#include "client/Gl.h"
#include "client/OpenAlOutput.h"
#include "client/SceneRenderer.h"
#include "client/UiRenderer.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Subsystem.h"
#include "engine/core/World.h"
#include "engine/data/AtomicFile.h"
#include "engine/ui/UiSystem.h"

namespace client {

// Building a scene can take a while; the World runs it at the very end of the frame, after every
// service's end-of-frame step, so a note drawn and shown from there is on screen meanwhile.
class LoadingNote final : public engine::Subsystem {
public:
    explicit LoadingNote(Client& c) : client(c) {}
    void EndOfFrame() override { client.ShowLoadingNote(); }

private:
    Client& client;
};

std::unique_ptr<Client> Client::Create(engine::World& world, const WindowSettings& settings, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = fmt::format("no display to open a window on ({})", SDL_GetError());
        return nullptr;
    }
    // With no display SDL falls back to drawing off screen, which nobody would see; that is only
    // wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && !std::strcmp(asked, driver))) {
        SDL_Quit();
        const char* display = SDL_getenv("DISPLAY");
        error = display && *display ? fmt::format("the display '{}' could not be opened", display)
                                    : std::string("no display to open a window on (DISPLAY is not set)");
        return nullptr;
    }
    std::unique_ptr<Client> client(new Client(world));
#ifdef __EMSCRIPTEN__
    // OpenGL ES 3.0 is WebGL2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    client->window = SDL_CreateWindow("Horde", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                                      settings.height, flags);
    if (!client->window) {
        error = fmt::format("the window could not be opened ({})", SDL_GetError());
        return nullptr;
    }
    client->fullscreen = settings.fullscreen;
    client->safeArea = settings.safeArea;
    client->glContext = SDL_GL_CreateContext(client->window);
    if (!client->glContext) {
        error = fmt::format("no OpenGL 3.3 core context ({})", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(client->window, client->glContext);
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (settings.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!settings.vsync) SDL_GL_SetSwapInterval(0);

    client->scene = SceneRenderer::Create(error);
    if (!client->scene) return nullptr;
    client->ui = UiRenderer::Create(client->window, client->glContext, error);
    if (!client->ui) return nullptr;
    client->input = std::make_unique<DeviceInput>(client->window);
    client->loadingNote = std::make_unique<LoadingNote>(*client);
    world.AddSubsystem(*client->loadingNote);

    if (settings.audio) {
        std::string audioError;
        auto device = OpenAlOutput::Open([&world] { return world.Time().timeScale; }, audioError);
        if (device) {
            world.Audio().SetOutput(std::move(device));
            client->audioOpened = true;
        } else {
            world.Log().Warning("audio: {}; the game runs without sound", audioError);
        }
    }
    return client;
}

Client::Client(engine::World& w) : world(w) {}

Client::~Client() {
    backdrop.reset();  // its renderer's buffers go while the context is current
    if (loadingNote) world.RemoveSubsystem(*loadingNote);
    if (audioOpened) world.Audio().SetOutput(nullptr);  // voices go back to the null output
    input.reset();
    ui.reset();
    scene.reset();
    if (glContext) SDL_GL_DeleteContext(glContext);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

void Client::SetBackdrop(std::unique_ptr<Backdrop> shown) { backdrop = std::move(shown); }

void Client::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen = on;
}

void Client::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            quit = true;
            continue;
        }
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED))
            world.Application().FocusLost();
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code == SDL_SCANCODE_F3) showFps = !showFps;
            if (code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT)))
                SetFullscreen(!fullscreen);
        }
        input->Handle(event, world);
    }
}

void Client::Frame(double realDelta, bool present) {
    PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    world.Ui().SetScreenSize(static_cast<float>(w), static_cast<float>(h));
    world.Ui().SetSafeArea(safeArea);
    input->BeginFrame(world, static_cast<float>(realDelta));
    if (beforeFrame) beforeFrame(world);
    world.Frame(realDelta);
    if (backdrop) backdrop->Step(world, realDelta);
    if (world.Application().quitRequested) quit = true;

    fpsClock += realDelta;
    ++fpsFrames;
    if (fpsClock >= 0.5) {
        fpsText = fmt::format("{:.0f} FPS  {:.1f} ms", fpsFrames / fpsClock, 1000.0 * fpsClock / fpsFrames);
        fpsClock = 0.0;
        fpsFrames = 0;
    }
    if (drawing) Draw();
    if (present) Present();
}

void Client::Draw(const std::string& centreNote) {
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    std::string error;
    if (!backdrop || !backdrop->Draw(pw, ph, error)) scene->Draw(world, pw, ph);
    if (!error.empty()) world.Log().Warning("backdrop: {}", error);
    const std::string overlay = showFps ? fmt::format("{}  {} draws  {} meshes", fpsText, scene->Stats().drawCalls,
                                                      scene->Stats().instances)
                                        : std::string();
    ui->Draw(&world, overlay, centreNote, scene->Reticles());
}

void Client::ShowLoadingNote() {
    if (!drawing || !world.Scenes().LoadPending()) return;
    // The frame just run is drawn with the note on top: the old scene stays behind it.
    Draw("Loading...");
    Present();
    ++loadingNotesShown;
}

void Client::Present() { SDL_GL_SwapWindow(window); }

void Client::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    SDL_GL_GetDrawableSize(window, &width, &height);
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's rows run bottom up; images and screen coordinates top down.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
}

bool Client::SaveScreenshot(const std::string& path, std::string& error) const {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ReadPixels(rgba, w, h);
    // Encoded in memory and then written whole, so a failed write keeps an older picture.
    std::string png;
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4)) {
        error = fmt::format("could not encode the screenshot '{}'", path);
        return false;
    }
    if (!engine::WriteFileAtomically(path, png, error)) {
        error = "screenshot: " + error;
        return false;
    }
    return true;
}

namespace {

// The drawing benchmark's count: frames after a warm-up (the first ones compile shaders and fill
// buffers), then the rate once the time asked for has passed. `frame_ms` is the time inside the
// frame up to the swap: the World's frame and the drawing commands given. In a browser these are
// queued for its GPU process, so the rest of each frame's interval is that process drawing them.
struct DrawBench {
    double seconds = 0.0;
    int warmup = 30;
    long frames = 0;
    double elapsed = 0.0;
    double busy = 0.0;
    // After each frame of `delta` seconds, `frameSeconds` of them before the swap; true once the
    // figure is printed.
    bool Count(const Client& client, double delta, double frameSeconds) {
        if (warmup > 0) {
            --warmup;
            return false;
        }
        ++frames;
        elapsed += delta;
        busy += frameSeconds;
        if (elapsed < seconds) return false;
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(client.Window(), &w, &h);
        const RenderStats& stats = client.Renderer().Stats();
        fmt::print(
            "{{\"bench\":\"draw\",\"figures\":{},\"width\":{},\"height\":{},\"frames\":{},\"seconds\":{:.2f},"
            "\"fps\":{:.1f},\"frame_ms\":{:.2f},\"draws\":{},\"meshes\":{}}}\n",
            kBenchFigures, w, h, frames, elapsed, static_cast<double>(frames) / elapsed,
            1000.0 * busy / static_cast<double>(frames), stats.drawCalls, stats.instances);
        std::fflush(stdout);
        return true;
    }
};

}  // namespace

int RunClient(const ClientOptions& options, const std::function<void(engine::WorldOptions&)>& useGame) {
    engine::WorldOptions worldOptions;
    worldOptions.seed = options.seed;
    if (useGame) useGame(worldOptions);
    auto worldOwner = std::make_unique<engine::World>(worldOptions);
    engine::World& world = *worldOwner;

    const bool drawBench = options.drawBenchSeconds > 0.0;
    WindowSettings settings = options.window;
    if (drawBench) settings.audio = false;  // nothing to hear, and a browser would ask for a tap first
    std::string error;
    auto client = Client::Create(world, settings, error);
    if (!client) {
        fmt::print(stderr,
                   "horde: {}.\nWithout a display, run the headless game instead:\n"
                   "  horde --headless --scene {} --seconds 10\n",
                   error, options.scene == "Menu" && !world.Scenes().HasScene("Menu") ? "Demo" : options.scene);
        return 2;
    }
    client->SetBeforeFrame(options.beforeFrame);
    if (!options.backdropScene.empty())
        client->SetBackdrop(std::make_unique<Backdrop>(options.backdropBehind, options.backdropScene, useGame));
    // Something on screen at once; the scene may take a while to build.
    client->Draw("Loading...");
    client->Present();

    if (drawBench) {
        BuildFigureScene(world);
    } else {
        std::string scene = options.scene;
        if (!world.Scenes().HasScene(scene) && scene == "Menu" && world.Scenes().HasScene("Demo")) {
            world.Log().Warning("there is no scene 'Menu' yet; opening 'Demo' instead");
            scene = "Demo";
        }
        if (!world.Scenes().HasScene(scene)) {
            fmt::print(stderr, "horde: no scene named '{}' in {}/scenes\n", scene, world.Assets().Root());
            return 2;
        }
        if (!world.Scenes().LoadSceneNow(scene)) {
            fmt::print(stderr, "horde: scene '{}' could not be loaded (see the error above)\n", scene);
            return 2;
        }
    }

    if (!options.screenshot.empty()) {
        // Fixed steps, so the same command gives the same picture.
        for (int i = 0; i < options.frames && !client->QuitRequested(); ++i)
            client->Frame(1.0 / 60.0, i + 1 < options.frames);
        if (options.frames <= 0) client->Draw();
        if (!client->SaveScreenshot(options.screenshot, error)) {
            fmt::print(stderr, "horde: {}\n", error);
            return 1;
        }
        return 0;
    }

    struct Loop {
        Client& client;
        DrawBench bench;  // counts only when it has seconds to run
        Uint64 last = SDL_GetPerformanceCounter();
        double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        // One frame of the real time since the last; false once the game asks to quit or the
        // benchmark has its figure.
        bool Step() {
            const Uint64 now = SDL_GetPerformanceCounter();
            const double delta = static_cast<double>(now - last) / frequency;
            last = now;
            if (bench.seconds <= 0.0) {
                client.Frame(delta);
                return !client.QuitRequested();
            }
            client.Frame(delta, false);
            const double frameSeconds = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
            client.Present();
            return !bench.Count(client, delta, frameSeconds) && !client.QuitRequested();
        }
    };
    const DrawBench bench{options.drawBenchSeconds};
#ifdef __EMSCRIPTEN__
    // The browser runs the frames, one per display refresh, and this call never returns. Its stack
    // does not outlive it: unwinding into the browser (C++ exceptions are on) gives the stack back,
    // and the frames would reuse it. So the World, the window and the loop live on the heap, for
    // the page's life.
    struct Running {
        std::unique_ptr<engine::World> world;
        std::unique_ptr<Client> client;
        Loop loop;
    };
    Client& window = *client;
    auto* running = new Running{std::move(worldOwner), std::move(client), Loop{window, bench}};
    emscripten_set_main_loop_arg(
        [](void* state) {
            if (!static_cast<Running*>(state)->loop.Step()) emscripten_cancel_main_loop();
        },
        running, 0, true);
#else
    Loop loop{*client, bench};
    while (loop.Step()) {
    }
#endif
    return 0;
}

}  // namespace client
