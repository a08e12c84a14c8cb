// horde-navbake --assets DIR --out DIR: bakes the navigation mesh of every scene of DIR/scenes
// that has walkable ground into OUT/navmesh/<scene>.navmesh (engine/nav/NavMeshFile.h), so a load
// of a shipped arena reads its mesh instead of building it. The build runs it; each scene is
// loaded as the game loads it, so the triangles and settings, and so the key, are the load's own.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/data/AtomicFile.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/GameTypes.h"
#include "game/flow/GameManager.h"

namespace {

// Bakes one scene; false, with the reason, when it cannot. `baked` is false for a scene with no
// ground to walk on, which is no fault.
bool Bake(const std::string& assets, const std::string& out, const std::string& scene, bool& baked,
          std::string& error) {
    engine::WorldOptions options;
    options.assetsRoot = assets;
    options.bakedRoot = out;  // a bake left from the same input is read, not built twice
    options.echoLog = false;
    game::UseGame(options);
    game::GameManager::instance = {};
    engine::World world(options);
    if (!world.Scenes().LoadSceneNow(scene)) {
        error = "it did not load";
        for (const auto& line : world.Log().Entries())
            if (line.level == engine::LogLevel::Error) error += "\n  " + line.text;
        return false;
    }
    std::vector<engine::Vec3> vertices;
    std::vector<int> triangles;
    world.Physics().StaticGeometry(vertices, triangles);
    baked = !triangles.empty();
    if (!baked) return true;
    // Built here whatever the load did, so a new Recast's mesh replaces an old one's.
    engine::Navigation& navigation = world.Navigation();
    const engine::NavSettings settings = navigation.Settings();
    if (!navigation.Build(vertices, triangles, settings, &error)) return false;
    const std::string tiles = navigation.ExportTileSet();
    if (tiles.empty()) {
        error = "its mesh could not be exported";
        return false;
    }
    const std::string path = engine::BakedNavMeshPath(out, scene);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return engine::WriteFileAtomically(
        path, engine::WriteNavMeshFile(engine::NavMeshKey(vertices, triangles, settings), tiles), error);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli("Bakes the navigation meshes of the game's scenes", "horde-navbake");
    std::string assets, out;
    std::vector<std::string> scenes;
    cli.add_option("--assets", assets, "the assets folder, holding scenes/")->required()->type_name("DIR");
    cli.add_option("--out", out, "where the baked files go (OUT/navmesh/SCENE.navmesh)")->required()->type_name("DIR");
    cli.add_option("scenes", scenes, "the scenes to bake (default: every scene with walkable ground)");
    CLI11_PARSE(cli, argc, argv);

    if (scenes.empty()) scenes = engine::AssetDatabase::NamesIn(assets, "scenes", ".json");
    int count = 0;
    for (const std::string& scene : scenes) {
        bool baked = false;
        std::string error;
        if (!Bake(assets, out, scene, baked, error)) {
            fmt::print(stderr, "horde-navbake: scene '{}': {}\n", scene, error);
            return 1;
        }
        count += baked ? 1 : 0;
    }
    fmt::print("horde-navbake: {} of {} scenes have a baked navigation mesh in {}\n", count, scenes.size(),
               (std::filesystem::path(out) / "navmesh").string());
    return 0;
}
