// horde-navbake --assets DIR --out DIR: bakes what a first load would otherwise make, so a load
// of a shipped arena reads it instead. The navigation mesh of every scene of DIR/scenes that has
// walkable ground goes into OUT/navmesh/<scene>.navmesh (engine/nav/NavMeshFile.h); each scene is
// loaded as the game loads it, so the triangles and settings, and so the key, are the load's own.
// Every synthesized sound family goes into OUT/sounds/<family>.sounds and every model family into
// OUT/models/<family>.models, under the key of the code that made them (game/BakeKey.h). The
// build runs it.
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
#include "game/BakeKey.h"
#include "game/GameTypes.h"
#include "game/flow/GameManager.h"
#include "game/models/ModelFamilyFile.h"
#include "game/sounds/SoundFamilyFile.h"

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

bool WriteBaked(const std::string& out, const engine::BakedFamily& family, const std::string& bytes,
                std::string& error) {
    const std::string path = engine::BakedFamilyPath(out, family);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return engine::WriteFileAtomically(path, bytes, error);
}

// Every sound and model family, made here by the game's own code.
bool BakeFamilies(const std::string& out, std::string& error) {
    const std::uint64_t key = game::BakeKey();
    for (const auto& family : game::sounds::Families()) {
        const engine::BakedFamily file{"sounds", family.name, game::sounds::kSoundFileExtension,
                                       game::sounds::kSoundFileKind, key};
        if (!WriteBaked(out, file, game::sounds::WriteSoundFamily(family.make(), key), error)) return false;
    }
    for (const auto& family : game::models::Families()) {
        const engine::BakedFamily file{"models", family.prefix, game::models::kModelFileExtension,
                                       game::models::kModelFileKind, key};
        if (!WriteBaked(out, file, game::models::WriteModelFamily(family.make(), key), error)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli("Bakes the navigation meshes of the game's scenes and its sound and model families", "horde-navbake");
    std::string assets, out;
    std::vector<std::string> scenes;
    cli.add_option("--assets", assets, "the assets folder, holding scenes/")->required()->type_name("DIR");
    cli.add_option("--out", out, "where the baked files go (OUT/navmesh, OUT/sounds, OUT/models)")
        ->required()
        ->type_name("DIR");
    cli.add_option("scenes", scenes, "the scenes to bake (default: every scene with walkable ground)");
    CLI11_PARSE(cli, argc, argv);

    // First, so the scenes' loads below read this code's families rather than an older bake's.
    std::string error;
    if (!BakeFamilies(out, error)) {
        fmt::print(stderr, "horde-navbake: {}\n", error);
        return 1;
    }
    fmt::print("horde-navbake: {} sound and {} model families in {}\n", game::sounds::Families().size(),
               game::models::Families().size(), out);

    if (scenes.empty()) scenes = engine::AssetDatabase::NamesIn(assets, "scenes", ".json");
    int count = 0;
    for (const std::string& scene : scenes) {
        bool baked = false;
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
