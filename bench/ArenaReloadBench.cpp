// An arena's first load, a second load in a fresh World and a restart (the same scene again in the
// same World), against Recast alone building the arena's mesh in the same run. Each iteration has
// a store of its own, so the first load finds nothing shared; the second World and the restart
// find what the first load shared.
//
// baked:1 runs as the game does, with the build's bake (the mesh, the sound and model families
// read from it): `*_ratio` is the whole load against Recast. baked:0 has no bake, so every load
// builds its mesh and the first makes the families: `*_less_nav_ms` takes our own build of the
// same triangles off, for what the load costs beside the mesh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HordeScene.h"
#include "RawRecast.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/SharedAssets.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/flow/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Load {
    double seconds = 0.0;
    std::size_t reads = 0;  // files the World read for it
};

// Kept out of line, so a profiler can collect each kind of load on its own
// (valgrind --toggle-collect='*FirstLoad*').
[[gnu::noinline]] Load TimedLoad(engine::World& world, const std::string& scene) {
    const std::size_t readsBefore = world.Assets().FilesRead();
    const auto t0 = Clock::now();
    const bool loaded = world.Scenes().LoadSceneNow(scene);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!loaded || !world.Navigation().HasMesh()) return {-1.0, 0};
    return {seconds, world.Assets().FilesRead() - readsBefore};
}
[[gnu::noinline]] Load FirstLoad(engine::World& world, const std::string& scene) { return TimedLoad(world, scene); }
[[gnu::noinline]] Load SecondLoad(engine::World& world, const std::string& scene) { return TimedLoad(world, scene); }
[[gnu::noinline]] Load Restart(engine::World& world, const std::string& scene) { return TimedLoad(world, scene); }

std::unique_ptr<engine::World> FreshWorld(const std::shared_ptr<engine::SharedAssets>& store, bool baked) {
    engine::WorldOptions options = bench::GameOptions();
    options.sharedAssets = store;
    options.bakedRoot = baked ? HORDE_BAKED_DIR : HORDE_BAKED_DIR "/none";
    game::GameManager::instance = {};
    return std::make_unique<engine::World>(std::move(options));
}

void BM_ArenaLoadsShared(benchmark::State& state) {
    const std::string scene = state.range(0) == 2 ? "Map2" : "Map1";
    const bool baked = state.range(1) == 1;
    Load first, second, restart;
    double recast = 0.0, nav = 0.0;
    auto add = [](Load& sum, const Load& one) {
        sum.seconds += one.seconds;
        sum.reads += one.reads;
        return one.seconds >= 0.0;
    };
    for (auto _ : state) {
        const auto store = std::make_shared<engine::SharedAssets>();
        auto world = FreshWorld(store, baked);
        if (!add(first, FirstLoad(*world, scene)) || !add(restart, Restart(*world, scene))) {
            state.SkipWithError("the arena or its mesh did not load");
            return;
        }
        std::vector<engine::Vec3> vertices;
        std::vector<int> triangles;
        world->Physics().StaticGeometry(vertices, triangles);
        const engine::NavSettings settings = world->Navigation().Settings();
        const auto t0 = Clock::now();
        bench::RawRecastBuild(vertices, triangles, settings);
        const auto t1 = Clock::now();
        std::string error;
        if (!world->Navigation().Build(vertices, triangles, settings, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto t2 = Clock::now();
        recast += std::chrono::duration<double>(t1 - t0).count();
        nav += std::chrono::duration<double>(t2 - t1).count();
        world.reset();
        auto next = FreshWorld(store, baked);
        if (!add(second, SecondLoad(*next, scene))) {
            state.SkipWithError("the arena did not load in a second World");
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["recast_ms"] = recast / n * 1e3;
    state.counters["our_build_ms"] = nav / n * 1e3;
    for (const auto& [name, load] : {std::pair{"first", first}, {"second", second}, {"restart", restart}}) {
        const std::string key = name;
        state.counters[key + "_ms"] = load.seconds / n * 1e3;
        state.counters[key + "_ratio"] = recast > 0 ? load.seconds / recast : 0.0;
        if (!baked) {
            state.counters[key + "_less_nav_ms"] = (load.seconds - nav) / n * 1e3;
            state.counters[key + "_less_nav_ratio"] = recast > 0 ? (load.seconds - nav) / recast : 0.0;
        }
        state.counters[key + "_reads"] = static_cast<double>(load.reads) / n;
    }
}
BENCHMARK(BM_ArenaLoadsShared)
    ->ArgNames({"map", "baked"})
    ->ArgsProduct({{2, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
