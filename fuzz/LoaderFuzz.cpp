// libFuzzer target: arbitrary bytes as a scene file, as a template, and as an input script.
// Every input must be either built or refused with a message; nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/Json.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "game/GameTypes.h"

namespace {

engine::World& FuzzWorld() {
    static engine::World* world = [] {
        engine::WorldOptions options;
        options.assetsRoot = HORDE_ASSETS_DIR;  // the shipped templates that fuzzed scenes name
        options.echoLog = false;
        game::UseGame(options);
        auto* w = new engine::World(options);  // lives for the whole run
        w->Log().capture = false;
        return w;
    }();
    return *world;
}

void Discard(engine::World& world, const engine::BuildResult& built) {
    for (engine::GameObject* root : built.roots) world.DiscardStaged(*root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::World& world = FuzzWorld();

    engine::JsonParseResult parsed = engine::ParseJson(text);
    if (parsed.ok) {
        Discard(world, engine::BuildScene(world, "fuzz.json", parsed.value));
        const engine::Template templ("Fuzz", "fuzz.json", parsed.value);
        Discard(world, engine::BuildTemplate(world, templ));
    }

    engine::InputScript script;
    std::string error;
    engine::InputScript::Parse(text, "fuzz.txt", script, error);
    return 0;
}
