// Loading a scene of many root objects at two sizes ten times apart: the ratio of the times
// shows whether loading grows linearly (about 10) or worse.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "engine/assets/SceneManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"
#include "tests/support/TempDir.h"

namespace {

// Each root refers to the one before it, so reference resolution is in the measure too.
class Link : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> previous;
};

const engine::TypeInfo& Link::Reflect() {
    static const auto info =
        engine::TypeInfo::For<Link>("Link").Inherit(engine::Behaviour::Reflect()).Field("previous", &Link::previous);
    return info;
}

std::string RootsScene(int roots) {
    std::string s = "{\"objects\": [\n";
    for (int i = 0; i < roots; ++i) {
        s += "{\"name\": \"R" + std::to_string(i) + "\", \"position\": [" + std::to_string(i % 100) +
             ", 0, 0], \"components\": [{\"type\": \"Link\", \"previous\": ";
        s += i == 0 ? std::string("null") : "\"R" + std::to_string(i - 1) + "\"";
        s += "}], \"children\": [{\"name\": \"Child\"}]}";
        s += i + 1 < roots ? ",\n" : "\n";
    }
    return s + "]}\n";
}

// Seconds to load a scene of `roots` roots into a fresh World (best of a few runs).
double LoadSeconds(const test::TempDir& dir, int roots, const engine::WorldOptions& options) {
    const std::string name = "Roots" + std::to_string(roots);
    { std::ofstream((dir / "scenes" / (name + ".json")).string()) << RootsScene(roots); }
    engine::World world(options);
    const auto t0 = std::chrono::steady_clock::now();
    const bool loaded = world.Scenes().LoadSceneNow(name);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return loaded ? seconds : -1.0;
}

void BM_SceneLoadRootsRatio(benchmark::State& state) {
    const int small = static_cast<int>(state.range(0));
    test::TempDir dir("bench-load");
    std::filesystem::create_directories(dir / "scenes");
    engine::WorldOptions options;
    options.echoLog = false;
    options.assetsRoot = dir.Path().string();
    game::UseGame(options);
    auto registerGame = options.registerTypes;
    options.registerTypes = [registerGame](engine::TypeRegistry& r) {
        registerGame(r);
        r.Register(Link::Reflect());
    };
    double smallSeconds = 0.0, largeSeconds = 0.0;
    for (auto _ : state) {
        const double s = LoadSeconds(dir, small, options);
        const double l = LoadSeconds(dir, small * 10, options);
        if (s < 0 || l < 0) {
            state.SkipWithError("the scene did not load");
            return;
        }
        smallSeconds += s;
        largeSeconds += l;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["small_ms"] = smallSeconds / n * 1e3;
    state.counters["large_ms"] = largeSeconds / n * 1e3;
    state.counters["ratio"] = smallSeconds > 0 ? largeSeconds / smallSeconds : 0.0;
}
BENCHMARK(BM_SceneLoadRootsRatio)->ArgName("roots")->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
