#pragma once
// Draws the engine's canvases with Dear ImGui: panels, texts, sliders, buttons and the
// on-screen joystick, touch pad and buttons, in hierarchy order (children over parents).
#include <memory>
#include <string>

struct SDL_Window;
struct ImFont;

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace client {

class UiRenderer {
public:
    // Needs the window's current OpenGL context; fails with `error` set when ImGui cannot start.
    static std::unique_ptr<UiRenderer> Create(SDL_Window* window, void* glContext, std::string& error);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws every live canvas of `world` (null: none) over the current framebuffer; `overlay`
    // is a line drawn at the top left (the FPS counter, a loading note), empty for none.
    void Draw(engine::World* world, const std::string& overlay, const std::string& centreNote = {});

private:
    UiRenderer() = default;
    void DrawObject(engine::World& world, engine::GameObject& object);

    ImFont* font = nullptr;
    bool started = false;
};

}  // namespace client
