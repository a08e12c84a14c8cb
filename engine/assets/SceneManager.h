#pragma once
// Scenes by name from assets/scenes: the active scene, and loads that take effect at end of frame.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/data/Json.h"

namespace engine {

class World;

class SceneManager final : public Subsystem {
public:
    explicit SceneManager(World& world);

    const std::string& ActiveSceneName() const { return activeName; }
    bool HasScene(const std::string& name) const;
    // Requests a load at the end of this frame. An unknown scene logs an error, returns false
    // and keeps the current scene.
    bool LoadScene(const std::string& name);
    // Loads at once (between frames: the host's first scene, tests). False, with the error
    // logged, when the scene is missing or broken; the current scene is kept then.
    bool LoadSceneNow(const std::string& name);
    // The active scene's "settings" block, or null.
    const JsonValue* Settings() const { return settings ? &*settings : nullptr; }
    bool LoadPending() const { return pending.has_value(); }

    // A scene's "settings" block may hold the member `key`, which `check` reads as strictly as an
    // object (throwing DataError, with the line) before the scene is built. Each module that
    // takes settings from scenes adds its own; any other member refuses the scene.
    using SettingsCheck = std::function<void(const JsonValue& value)>;
    void AddSettings(std::string key, SettingsCheck check);

    void ProcessPendingLoad();
    void AfterEndOfFrame() override { ProcessPendingLoad(); }

private:
    struct SettingsBlock {
        std::string key;
        SettingsCheck check;
    };
    std::string CheckSettings(const std::string& path, const JsonValue& document) const;

    World& world;
    std::vector<SettingsBlock> settingsChecks;
    std::string activeName;
    std::optional<JsonValue> settings;
    std::optional<std::string> pending;
};

}  // namespace engine
