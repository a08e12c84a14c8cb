#include "engine/nav/Navigation.h"

#include <fmt/format.h>

#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/data/Json.h"

namespace engine {

Navigation::Navigation(World& world) : world(world), meshProblem("no navigation mesh has been built") {
    // Scenes may set the mesh and the crowd up in their "navigation" settings block.
    world.Scenes().AddSettings("navigation", [](const JsonValue& block) { ReadNavSettings(block); });
}

void Navigation::SceneLoaded(const std::string& name) {
    reportedMissingMesh = false;
    focus.reset();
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
    std::string problem;
    if (!Build(vertices, triangles, sceneSettings, &problem)) {
        meshProblem = fmt::format("the navigation mesh of scene '{}' failed to build: {}", name, problem);
        world.Log().Error("Navigation: {}; agents will stand still", meshProblem);
        reportedMissingMesh = true;
    }
}

}  // namespace engine
