#pragma once
// Shared by the helicopter and gun tests: a game manager in its slot without its wave director.
#include <string>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"

namespace test {

// An inactive manager never wakes or starts, so no director runs; the slot is emptied after.
class ManagerSlot {
public:
    explicit ManagerSlot(engine::World& world) {
        engine::GameObject& holder = world.CreateObject("Manager");
        holder.SetActive(false);
        manager = &holder.AddComponent<game::GameManager>();
        game::GameManager::instance = engine::Ref<game::GameManager>(manager);
    }
    ~ManagerSlot() { game::GameManager::instance = nullptr; }
    ManagerSlot(const ManagerSlot&) = delete;
    ManagerSlot& operator=(const ManagerSlot&) = delete;

    game::GameManager* operator->() const { return manager; }

private:
    game::GameManager* manager;
};

// Every error and warning logged so far, one a line, for assertion messages.
inline std::string Problems(engine::World& world) {
    std::string out;
    for (const engine::LogEntry& e : world.Log().Entries())
        if (e.level != engine::LogLevel::Info) out += e.text + "\n";
    return out;
}

// How often `clip` was started with Play on any source.
inline int ClipPlays(engine::World& world, const std::string& clip) {
    int plays = 0;
    for (const auto& e : world.Audio().Events())
        if (e.kind == engine::NullAudioOutput::Kind::Play && e.clip == clip) ++plays;
    return plays;
}

}  // namespace test
