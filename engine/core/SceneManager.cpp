#include "engine/core/SceneManager.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"

namespace engine {

SceneManager::SceneManager(World& world) : world(world) {}

bool SceneManager::HasScene(const std::string& name) const { return world.Assets().Exists("scenes", name, ".json"); }

bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        world.Log().Error("LoadScene: no scene named '{}'; staying in '{}'", name, activeName);
        return false;
    }
    pending = name;
    return true;
}

void SceneManager::ProcessPendingLoad() {
    if (!pending) return;
    const std::string name = std::move(*pending);
    pending.reset();
    LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) {
        world.Log().Error("LoadScene: no scene named '{}'; staying in '{}'", name, activeName);
        return false;
    }
    const std::string path = world.Assets().PathOf("scenes", name, ".json");
    std::string text, error;
    if (!AssetDatabase::ReadFile(path, text, error)) {
        world.Log().Error("LoadScene '{}': {}", name, error);
        return false;
    }
    JsonParseResult parsed = ParseJson(text);
    if (!parsed.ok) {
        world.Log().Error("LoadScene '{}': {}:{}: {}", name, path, parsed.errorLine, parsed.error);
        return false;
    }
    // Build the new scene before touching the old one, so a broken file leaves the game as it was.
    BuildResult built = BuildScene(world, path, parsed.value);
    if (!built.ok()) {
        world.Log().Error("LoadScene '{}': {}", name, built.error);
        return false;
    }
    world.DestroyAllForSceneLoad();
    activeName = name;
    const JsonValue* s = parsed.value.Find("settings");
    settings = s ? std::optional<JsonValue>(*s) : std::nullopt;
    world.Commit(built.roots);
    WarnUnsetReferences(world, name, built);
    world.NotifySceneLoaded(name);
    return true;
}

}  // namespace engine
