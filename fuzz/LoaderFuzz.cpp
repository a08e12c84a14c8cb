// libFuzzer target: arbitrary bytes as a scene file, as a template, and as an input script.
// Every input must be either built or refused with a message; nothing may crash or leak.
//
// Expansion shapes need templates to nest: the fuzz World holds a stack of deep templates
// ("FuzzDeep0" ... reaching the depth limit) and a fan-out ("FuzzFan0" ... ten copies a level),
// and each input is also the template "Fuzz", so it can nest itself. scripts/fuzz seeds the
// corpus with scenes that use them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"
#include "engine/data/Json.h"
#include "engine/data/LoadLimits.h"
#include "engine/input/InputScript.h"
#include "game/GameTypes.h"
#include "tests/support/HostileShapes.h"

namespace {

constexpr int kDeepTemplates = 16, kDeepEach = engine::kMaxHierarchyDepth / kDeepTemplates;
constexpr int kFanTemplates = 8, kFanWidth = 10;
// Low enough that an expansion refused at the cap costs milliseconds, not seconds, per input.
constexpr std::size_t kFuzzMaxObjects = 20'000;

void AddTemplate(engine::World& world, const std::string& name, const std::string& text) {
    engine::JsonParseResult parsed = engine::ParseJson(text);
    world.Assets().Add<engine::Template>(name,
                                         std::make_shared<const engine::Template>(name, name + ".json", parsed.value));
}

engine::World& FuzzWorld() {
    static engine::World* world = [] {
        engine::WorldOptions options;
        options.assetsRoot = HORDE_ASSETS_DIR;  // the shipped templates that fuzzed scenes name
        options.echoLog = false;
        options.loadLimits.maxObjects = kFuzzMaxObjects;
        game::UseGame(options);
        auto* w = new engine::World(options);  // lives for the whole run
        w->Log().capture = false;
        for (int k = 0; k < kDeepTemplates; ++k)
            AddTemplate(*w, "FuzzDeep" + std::to_string(k),
                        test::Chain("FuzzDeep" + std::to_string(k), kDeepEach,
                                    k + 1 < kDeepTemplates ? "FuzzDeep" + std::to_string(k + 1) : "", "[]"));
        for (int k = 0; k < kFanTemplates; ++k)
            AddTemplate(
                *w, "FuzzFan" + std::to_string(k),
                test::Fan("FuzzFan" + std::to_string(k), kFanWidth, k ? "FuzzFan" + std::to_string(k - 1) : ""));
        return w;
    }();
    return *world;
}

void Discard(engine::World& world, const engine::BuildResult& built) {
    for (engine::GameObject* root : built.roots) engine::WorldInternal::DiscardStaged(world, *root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::World& world = FuzzWorld();

    engine::JsonParseResult parsed = engine::ParseJson(text);
    if (parsed.ok) {
        auto self = std::make_shared<const engine::Template>("Fuzz", "fuzz.json", parsed.value);
        world.Assets().Add<engine::Template>("Fuzz", self);
        Discard(world, engine::BuildScene(world, "fuzz.json", parsed.value));
        Discard(world, engine::BuildTemplate(world, *self));
    }

    engine::InputScript script;
    std::string error;
    engine::InputScript::Parse(text, "fuzz.txt", script, error);
    return 0;
}
