#include "engine/nav/Navigation.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/StateHash.h"
#include "engine/core/World.h"
#include "engine/data/DataFile.h"
#include "engine/data/Json.h"
#include "engine/platform/PlayerFiles.h"

namespace engine {
namespace {

std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

}  // namespace

std::string BakedNavMeshPath(const std::string& bakedRoot, const std::string& scene) {
    return (std::filesystem::path(bakedRoot) / "navmesh" / (scene + ".navmesh")).string();
}

std::string NavMeshCacheName(const std::string& assetsRoot, const std::string& scene) {
    // Named by a hash: a scene name need not be a plain file name, and two assets folders'
    // scenes of one name keep a file each.
    StateHasher h;
    h.Add(assetsRoot);
    h.Add(scene);
    return fmt::format("navmesh-{:016x}.bin", h.Value());
}

Navigation::Navigation(World& world) : world(world), meshProblem("no navigation mesh has been built") {
    // Scenes may set the mesh and the crowd up in their "navigation" settings block.
    world.Scenes().AddSettings("navigation", [](const JsonValue& block) { ReadNavSettings(block); });
}

void Navigation::SceneLoaded(const std::string& name) {
    reportedMissingMesh = false;
    focus.reset();
    meshOrigin = NavMeshOrigin::None;
    NavSettings sceneSettings;
    // The scene manager refused the scene had these been bad; read again here, they are sound.
    if (const JsonValue* block = world.Scenes().Settings())
        if (const JsonValue* nav = block->Find("navigation")) sceneSettings = ReadNavSettings(*nav);
    if (!geometrySource) {
        Clear();
        settings = sceneSettings;
        meshProblem = fmt::format("scene '{}' has no navigation mesh: no static geometry source is connected", name);
        return;
    }
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    geometrySource(vertices, triangles);
    if (triangles.empty()) {
        // A menu or interface scene: nothing to walk on, and nothing wrong unless an agent turns up.
        Clear();
        settings = sceneSettings;
        meshProblem = fmt::format("scene '{}' has no navigation mesh: it has no walkable static colliders", name);
        return;
    }
    std::string warning;
    if (LoadStored(name, vertices, triangles, sceneSettings, warning)) return;
    if (!warning.empty()) world.Log().Warning("Navigation: {}; building the mesh instead", warning);
    else if (world.PlayerFiles().HasCacheFolder())  // the first load of a scene not shipped: no fault
        world.Log().Info("Navigation: scene '{}' has no baked or cached mesh yet; building it", name);
    std::string problem;
    if (!Build(vertices, triangles, sceneSettings, &problem)) {
        meshProblem = fmt::format("the navigation mesh of scene '{}' failed to build: {}", name, problem);
        world.Log().Error("Navigation: {}; agents will stand still", meshProblem);
        reportedMissingMesh = true;
        return;
    }
    meshOrigin = NavMeshOrigin::Built;
    KeepInCache(name, NavMeshKey(vertices, triangles, sceneSettings, world.Assets().Root()));
}

bool Navigation::LoadFile(std::span<const unsigned char> bytes, std::uint64_t key, const NavSettings& sceneSettings,
                          std::string& problem) {
    NavTileSet set;
    switch (ReadNavMeshFile(bytes, key, set, problem)) {
        case NavFileRead::Read: break;
        case NavFileRead::Stale: problem = "stale: " + problem; return false;
        case NavFileRead::Corrupt: problem = "corrupt: " + problem; return false;
    }
    std::string refused;
    if (Load(set, sceneSettings, &refused)) return true;
    problem = "corrupt: " + refused;
    return false;
}

bool Navigation::LoadStored(const std::string& scene, std::span<const Vec3> vertices, std::span<const int> triangles,
                            const NavSettings& sceneSettings, std::string& warning) {
    std::string bytes, problem, error;
    // A baked file lives in the folder it was baked from, so the folder is not part of its key.
    if (!world.BakedRoot().empty()) {
        const std::string path = BakedNavMeshPath(world.BakedRoot(), scene);
        std::error_code missing;
        if (std::filesystem::exists(path, missing)) {  // most scenes have none
            if (!ReadDataFile(path, bytes, error, kMaxNavMeshFileBytes))
                warning = fmt::format("the baked mesh of scene '{}' is unreadable: {}", scene, error);
            else if (LoadFile(Bytes(bytes), NavMeshKey(vertices, triangles, sceneSettings), sceneSettings, problem)) {
                meshOrigin = NavMeshOrigin::Baked;
                return true;
            } else {
                warning = fmt::format("the baked mesh of scene '{}' ({}) is {}", scene, path, problem);
            }
        }
    }
    PlayerFiles& files = world.PlayerFiles();
    if (!files.HasCacheFolder()) return false;  // nothing is kept, so there is nothing to miss
    const std::string name = NavMeshCacheName(world.Assets().Root(), scene);
    const std::uint64_t key = NavMeshKey(vertices, triangles, sceneSettings, world.Assets().Root());
    switch (files.ReadCache(name, bytes, error, kMaxNavMeshFileBytes)) {
        case FileRead::Read:
            if (LoadFile(Bytes(bytes), key, sceneSettings, problem)) {
                meshOrigin = NavMeshOrigin::Cached;
                return true;
            }
            if (warning.empty())
                warning = fmt::format("the cached mesh of scene '{}' ({}) is {}", scene, files.CachePath(name),
                                      problem);
            break;
        case FileRead::Missing: break;
        case FileRead::Failed:
            if (warning.empty()) warning = fmt::format("the cached mesh of scene '{}' is unreadable: {}", scene, error);
            break;
    }
    return false;
}

void Navigation::KeepInCache(const std::string& scene, std::uint64_t key) {
    PlayerFiles& files = world.PlayerFiles();
    if (!files.HasCacheFolder()) return;
    const std::string tiles = ExportTileSet();
    std::string error;
    if (tiles.empty()) {
        world.Log().Warning("Navigation: the mesh of scene '{}' could not be exported; it is not cached", scene);
    } else if (files.WriteCache(NavMeshCacheName(world.Assets().Root(), scene), WriteNavMeshFile(key, tiles), error) ==
               FileWrite::Failed) {
        world.Log().Warning("Navigation: the mesh of scene '{}' is not cached: {}", scene, error);
    }
}

}  // namespace engine
