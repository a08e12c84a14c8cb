/*
 * Loads scenes by name and swaps the running one only once its replacement is fully built. A
 * request merely records a name, which the end-of-frame step hands to the immediate load. That
 * load finds or parses the document, runs the registered settings checks and builds the objects
 * aside, then destroys the old objects and commits the new. A failure before the swap logs one
 * error and leaves the active name and settings alone.
 */
#include "engine/assets/SceneManager.h"

#include <fmt/format.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"
#include "engine/data/DataError.h"

namespace engine {

SceneManager::SceneManager(World& world) : world(world) {}

// Needed before loading a scene that uses the key, since an unregistered member refuses the scene.
void SceneManager::AddSettings(std::string key, SettingsCheck check) {
    settingsChecks.push_back({std::move(key), std::move(check)});
}

// The scene's "settings" block, checked as strictly as its objects and before any is built; empty
// when sound, else the one-line error.
std::string SceneManager::CheckSettings(const std::string& path, const JsonValue& document) const {
    const JsonValue* settings = document.IsObject() ? document.Find("settings") : nullptr;
    if (!settings) return {};
    auto placed = [&path](int line, const std::string& field, const std::string& what) {
        return fmt::format("{}:{}: (file): {}: {}", path, line, field, what);
    };
    if (!settings->IsObject())
        return placed(settings->line, "settings",
                      fmt::format("expected an object, found {}", ToString(settings->kind)));
    for (const auto& [key, value] : settings->members) {
        const SettingsBlock* known = nullptr;
        // The first block added under a key wins; a later duplicate is never run.
        for (const SettingsBlock& s : settingsChecks)
            if (!known && s.key == key) known = &s;
        if (!known) {
            std::string expected;
            for (const SettingsBlock& s : settingsChecks) expected += (expected.empty() ? "" : ", ") + s.key;
            return placed(
                value.line, "settings." + key,
                expected.empty() ? "unknown setting" : fmt::format("unknown setting (expected {})", expected));
        }
        try {
            known->check(value);
        } catch (const DataError& e) {
            return placed(e.line ? e.line : value.line, "settings." + key, e.what());
        }
    }
    return {};
}

bool SceneManager::HasScene(const std::string& name) const { return world.Assets().Exists("scenes", name, ".json"); }

bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        world.Log().Error("LoadScene: no scene named '{}'; staying in '{}'", name, activeName);
        return false;
    }
    // A second request in the same frame replaces the first; a refused one leaves an earlier
    // request pending.
    pending = name;
    return true;
}

void SceneManager::ProcessPendingLoad() {
    if (!pending) return;
    // Taken out before the load runs, so a LoadScene call made during it stays pending instead of
    // being cleared.
    const std::string name = std::move(*pending);
    pending.reset();
    LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) {
        world.Log().Error("LoadScene: no scene named '{}'; staying in '{}'", name, activeName);
        return false;
    }
    AssetDatabase& assets = world.Assets();
    AssetDatabase::LoadScope scope(assets);  // what the load reads is shared only if it is accepted
    const std::string path = assets.PathOf("scenes", name, ".json");
    const std::string key = "scene:" + path;
    auto document = assets.FindShared<JsonValue>(key);
    if (!document) {
        std::string text, error;
        FileStamp stamp;
        if (!assets.ReadFile(path, text, error, &stamp)) {
            world.Log().Error("LoadScene '{}': {}", name, error);
            return false;
        }
        JsonParseResult parsed = ParseJson(text);
        if (!parsed.ok) {
            world.Log().Error("LoadScene '{}': {}:{}: {}", name, path, parsed.errorLine, parsed.error);
            return false;
        }
        document = std::make_shared<const JsonValue>(std::move(parsed.value));
        assets.Share(key, document, {std::move(stamp)});
    }
    if (std::string problem = CheckSettings(path, *document); !problem.empty()) {
        world.Log().Error("LoadScene '{}': {}", name, problem);
        return false;
    }
    // Build the new scene before touching the old one, so a broken file leaves the game as it was.
    BuildResult built = BuildScene(world, path, *document);
    if (!built.ok()) {
        world.Log().Error("LoadScene '{}': {}", name, built.error);
        return false;
    }
    // The failure returns above skip this, so a document parsed here is not shared if its settings
    // or objects are refused.
    scope.Accept();
    WorldInternal::DestroyAllForSceneLoad(world);
    // Name and settings change before Commit, so components it wakes already see the new scene's
    // values.
    activeName = name;
    const JsonValue* s = document->Find("settings");
    // Replaces the value Settings() points into, so callers must not keep that pointer across a
    // load.
    settings = s ? std::optional<JsonValue>(*s) : std::nullopt;
    WorldInternal::Commit(world, built.roots);
    WarnUnsetReferences(world, name, built);
    WorldInternal::NotifySceneLoaded(world, name);
    return true;
}

}  // namespace engine
