/*
 * Switches scenes in two stages: LoadScene only records a name, and ProcessPendingLoad later
 * passes it to LoadSceneNow, which does the work at once. LoadSceneNow reads, parses, checks and
 * builds the new scene first, and a failure reported by any of these steps is logged and returns
 * false with the current scene still in place. Only after that are the old objects destroyed, the
 * name and settings replaced and the new roots committed.
 */
#include "engine/core/SceneManager.h"

#include <fmt/format.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/data/DataError.h"
#include "engine/nav/NavSettings.h"

namespace engine {
namespace {

// The scene's "settings" block, checked as strictly as its objects and before any is built; empty
// when sound, else the one-line error.
std::string CheckSettings(const std::string& path, const JsonValue& document) {
    // A document that is not an object has no settings to check and passes here.
    const JsonValue* settings = document.IsObject() ? document.Find("settings") : nullptr;
    if (!settings) return {};
    auto placed = [&path](int line, const std::string& field, const std::string& what) {
        return fmt::format("{}:{}: (file): {}: {}", path, line, field, what);
    };
    if (!settings->IsObject())
        return placed(settings->line, "settings", fmt::format("expected an object, found {}", ToString(settings->kind)));
    for (const auto& [key, value] : settings->members) {
        if (key != "navigation") return placed(value.line, "settings." + key, "unknown setting (expected navigation)");
        try {
            ReadNavSettings(value);
        } catch (const DataError& e) {
            return placed(e.line ? e.line : value.line, "settings.navigation", e.what());
        }
    }
    return {};
}

}  // namespace

SceneManager::SceneManager(World& world) : world(world) {}

bool SceneManager::HasScene(const std::string& name) const { return world.Assets().Exists("scenes", name, ".json"); }

bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        world.Log().Error("LoadScene: no scene named '{}'; staying in '{}'", name, activeName);
        return false;
    }
    // A second request before the load replaces the first, so the last name wins.
    pending = name;
    return true;
}

void SceneManager::ProcessPendingLoad() {
    if (!pending) return;
    const std::string name = std::move(*pending);
    // Emptied before loading, so a LoadScene call made during the load stays pending for the next
    // pass.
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
    if (!world.Assets().ReadFile(path, text, error)) {
        world.Log().Error("LoadScene '{}': {}", name, error);
        return false;
    }
    JsonParseResult parsed = ParseJson(text);
    if (!parsed.ok) {
        world.Log().Error("LoadScene '{}': {}:{}: {}", name, path, parsed.errorLine, parsed.error);
        return false;
    }
    if (std::string problem = CheckSettings(path, parsed.value); !problem.empty()) {
        world.Log().Error("LoadScene '{}': {}", name, problem);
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
    // Copied because the parsed document ends with this function; a scene without the block clears
    // the previous scene's settings.
    settings = s ? std::optional<JsonValue>(*s) : std::nullopt;
    // The name and settings are already the new scene's here, so whatever Commit runs sees them.
    world.Commit(built.roots);
    WarnUnsetReferences(world, name, built);
    world.NotifySceneLoaded(name);
    return true;
}

}  // namespace engine
