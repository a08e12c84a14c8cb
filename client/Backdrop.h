#pragma once
// A live backdrop: a World of its own, drawn in place of the main World's view while the main
// World shows a given scene (the menu shows an arena with enemies walking it). The main World's
// objects, interface and rules are left as they are; the backdrop's World plays no sound, keeps
// no player files and lives only as long as that scene is shown.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class World;
struct WorldOptions;
}  // namespace engine

namespace client {

class SceneRenderer;

class Backdrop {
public:
    // Shows the scene `backdrop`, built with `useGame`, behind the main World's scene `behind`.
    Backdrop(std::string behind, std::string backdrop, std::function<void(engine::WorldOptions&)> useGame);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // After the main World's frame: builds the backdrop the first frame `main` shows its scene,
    // steps it every such frame, and lets it go in the first frame that shows another. A backdrop
    // that cannot be built is reported once in `main`'s log and not tried again until the scene
    // is left and shown anew.
    void Step(engine::World& main, double realDelta);
    // Draws the backdrop's view into the current framebuffer; false when there is none now.
    bool Draw(int width, int height, std::string& error);
    engine::World* Shown() const { return world.get(); }

private:
    std::string behind, backdrop;
    std::function<void(engine::WorldOptions&)> useGame;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<SceneRenderer> renderer;  // its own, so the backdrop's meshes go with it
    bool failed = false;
};

}  // namespace client
