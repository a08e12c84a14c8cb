// Update dispatch through the World against a plain loop of virtual calls on the same objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"

namespace bench {

// Not final and not in an anonymous namespace, so the plain loop below makes a real virtual call,
// as the World does: with internal linkage the compiler knows no class derives from it, calls
// Update directly and inlines it, and the "virtual loop" becomes a loop of additions (and see
// bench/CMakeLists.txt for the guess GCC would make otherwise).
class Spinner : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float angle = 0.0f;
    void Update() override { angle += 0.5f; }
};

const engine::TypeInfo& Spinner::Reflect() {
    static const auto info = engine::TypeInfo::For<Spinner>("Spinner").Inherit(engine::Behaviour::Reflect());
    return info;
}

}  // namespace bench

namespace {

using bench::Spinner;

constexpr int kBehaviours = 10000;

struct Scene {
    Scene() : world(Options()) {
        for (int i = 0; i < kBehaviours; ++i) spinners.push_back(&world.CreateObject("S").AddComponent<Spinner>());
        world.Frame(1.0 / 60.0);        // everything has started
        world.Time().timeScale = 0.0f;  // no fixed steps: a frame is the dispatch plus fixed overhead
    }
    static engine::WorldOptions Options() {
        engine::WorldOptions o;
        o.echoLog = false;
        return o;
    }
    void PlainLoop() {
        for (Spinner* s : spinners) s->Update();
        benchmark::ClobberMemory();
    }
    engine::World world;
    std::vector<Spinner*> spinners;
};

void BM_WorldUpdateDispatch(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.world.Frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.PlainLoop();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}

// Both over the same objects in one run, as a ratio (World / plain); the aim is at most 1.5.
void BM_UpdateDispatchRatio(benchmark::State& state) {
    Scene scene;
    double worldSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.world.Frame(1.0 / 60.0);
        const auto t1 = std::chrono::steady_clock::now();
        scene.PlainLoop();
        const auto t2 = std::chrono::steady_clock::now();
        worldSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plainSeconds > 0 ? worldSeconds / plainSeconds : 0.0;
}

}  // namespace

BENCHMARK(BM_WorldUpdateDispatch);
BENCHMARK(BM_PlainVirtualLoop);
BENCHMARK(BM_UpdateDispatchRatio);
