#pragma once
// Small helpers that keep headless tests short.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"

namespace test {

// A World with the game's types, quiet logging and the shipped assets (or a fixture folder).
inline engine::WorldOptions Options(std::string assetsRoot = HORDE_ASSETS_DIR) {
    engine::WorldOptions o;
    o.assetsRoot = std::move(assetsRoot);
    o.echoLog = false;
    game::UseGame(o);
    return o;
}

class HeadlessWorld : public engine::World {
public:
    explicit HeadlessWorld(engine::WorldOptions options = Options()) : engine::World(std::move(options)) {}
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Frame(1.0 / 60.0);
    }
};

// Frames until `done` holds (checked after each frame), or -1 after `limit` frames.
inline int FramesUntil(engine::World& world, const std::function<bool()>& done, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
        world.Frame(1.0 / 60.0);
        if (done()) return frame;
    }
    return -1;
}

// Records its hooks into a shared trace as "name:Hook".
class Probe : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::vector<std::string>* trace = nullptr;
    std::string label;
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onStart;
    int updates = 0;
    int pings = 0;
    void Ping() { ++pings; }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        ++updates;
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) {
        if (trace) trace->push_back(label + ":" + hook);
    }
};

inline const engine::TypeInfo& Probe::Reflect() {
    static const auto info = engine::TypeInfo::For<Probe>("Probe")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("label", &Probe::label)
                                 .Field("updates", &Probe::updates)
                                 .Operation("Ping", &Probe::Ping);
    return info;
}

}  // namespace test
