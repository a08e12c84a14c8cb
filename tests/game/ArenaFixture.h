#pragma once
// An arena loaded headless from the shipped scenes, with the manager slot cleared around it so
// every test gets the manager of its own World.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/flow/GameManager.h"
#include "support/TestWorld.h"

namespace test {

class Arena : public ::testing::Test {
protected:
    HeadlessWorld world;

    void SetUp() override { game::GameManager::instance = {}; }
    void TearDown() override { game::GameManager::instance = {}; }

    // Loads `scene` and runs the first frame, in which the manager starts.
    game::GameManager& Load(const std::string& scene) {
        EXPECT_TRUE(world.Scenes().LoadSceneNow(scene)) << Problems();
        world.Step();
        EXPECT_TRUE(game::GameManager::instance) << scene << " has no game manager";
        return *game::GameManager::instance;
    }
    game::GameManager& Manager() { return *game::GameManager::instance; }

    void RunFor(double seconds) { world.Step(static_cast<int>(seconds * 60.0 + 0.5)); }

    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* o = world.Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    void Click(const std::string& path) {
        auto* button = Object(path).GetComponent<engine::Button>();
        ASSERT_TRUE(button) << path;
        button->Click();
    }

    // Plays of `clip` on the manager's audio source so far.
    int Plays(const std::string& clip, const std::string& source = "GameManager") {
        int n = 0;
        for (const auto& e : world.Audio().Events())
            n += e.kind == engine::NullAudioOutput::Kind::Play && e.clip == clip && e.source == source;
        return n;
    }

    // Every warning and error logged so far, one a line.
    std::string Problems() {
        std::string out;
        for (const auto& e : world.Log().Entries())
            if (e.level != engine::LogLevel::Info) out += e.text + "\n";
        return out;
    }
};

}  // namespace test
