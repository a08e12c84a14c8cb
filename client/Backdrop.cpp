/*
 * Keeps a second World running beside the main one and draws it with a renderer of its own. Step
 * decides whether that World exists and advances it, while Draw creates the renderer on first use
 * and shows what Step left. Both share the failed flag, set when the scene will not load or no
 * renderer can be made, and cleared by Step once the main World leaves the scene or has a load
 * pending.
 */
#include "client/Backdrop.h"

#include "client/SceneRenderer.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"

namespace client {

Backdrop::Backdrop(std::string behindScene, std::string backdropScene, std::function<void(engine::WorldOptions&)> game)
    : behind(std::move(behindScene)), backdrop(std::move(backdropScene)), useGame(std::move(game)) {}

// Defined here because unique_ptr needs the complete SceneRenderer to destroy it, and the header
// only declares that class.
Backdrop::~Backdrop() = default;

void Backdrop::Step(engine::World& main, double realDelta) {
    if (main.Scenes().ActiveSceneName() != behind || main.Scenes().LoadPending()) {
        renderer.reset();
        world.reset();
        failed = false;
        return;
    }
    if (!world && !failed) {
        engine::WorldOptions options;
        options.assetsRoot = main.Assets().Root();
        options.seed = main.Random().SeedValue();
        options.echoLog = false;
        if (useGame) useGame(options);
        // Set after useGame, so these values replace whatever the game put there.
        options.playerFolders = {};  // whatever the main World keeps, the backdrop keeps nothing
        options.settingOverrides.clear();
        auto made = std::make_unique<engine::World>(options);
        if (!made->Scenes().HasScene(backdrop) || !made->Scenes().LoadSceneNow(backdrop)) {
            const auto& entries = made->Log().Entries();
            main.Log().Warning("backdrop: the scene '{}' could not be shown behind '{}'{}{}", backdrop, behind,
                               entries.empty() ? "" : ": ", entries.empty() ? "" : entries.back().text);
            failed = true;
            return;
        }
        world = std::move(made);
    }
    if (world) world->Frame(realDelta);
}

bool Backdrop::Draw(int width, int height, std::string& error) {
    if (!world) return false;
    if (!renderer) renderer = SceneRenderer::Create(error);
    if (!renderer) {
        world.reset();
        failed = true;
        return false;
    }
    renderer->Draw(*world, width, height);
    return true;
}

}  // namespace client
