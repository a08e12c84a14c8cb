#pragma once
// Draws the engine's screen-space canvases with Dear ImGui: panels, texts, sliders, buttons and
// the on-screen joystick, touch pad and buttons, in the interface's draw order
// (UiSystem::DrawOrder). World-space canvases are the SceneRenderer's.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

struct SDL_Window;
struct ImFont;

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace client {

struct ScopeReticle;

class UiRenderer {
public:
    // Needs the window's current OpenGL context; fails with `error` set when ImGui cannot start.
    static std::unique_ptr<UiRenderer> Create(SDL_Window* window, void* glContext, std::string& error);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws the scope `reticles` over the view, then every live canvas of `world` (null: none)
    // over the current framebuffer; `overlay` is a line drawn at the top left (the FPS counter),
    // `centreNote` one in the middle (a loading note), empty for none.
    void Draw(engine::World* world, const std::string& overlay, const std::string& centreNote = {},
              const std::vector<ScopeReticle>& reticles = {});

private:
    UiRenderer() = default;
    void DrawObject(engine::World& world, engine::GameObject& object);

    ImFont* font = nullptr;
    bool started = false;
    std::vector<engine::GameObject*> shown;  // this frame's draw order, kept to reuse its memory
};

}  // namespace client
