// World creation with the game installed against a bare World: the difference is the sound bank.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "game/GameTypes.h"
#include "game/sounds/SoundBank.h"

namespace {

// The World benchmarks share these options, so they differ only in the assets root and in what
// UseGame sets.
engine::WorldOptions Options(bool withGame) {
    engine::WorldOptions o;
    o.echoLog = false;
    if (withGame) {
        o.assetsRoot = HORDE_ASSETS_DIR;
        game::UseGame(o);
    }
    return o;
}

void BM_WorldCreate_Bare(benchmark::State& state) {
    for (auto _ : state) {
        // The World is built and destroyed within each iteration, so the time includes its
        // teardown and the making of its options.
        engine::World world(Options(false));
        benchmark::DoNotOptimize(&world);
    }
}
BENCHMARK(BM_WorldCreate_Bare)->Unit(benchmark::kMillisecond);

void BM_WorldCreate_WithGame(benchmark::State& state) {
    for (auto _ : state) {
        engine::World world(Options(true));
        benchmark::DoNotOptimize(&world);
    }
}
BENCHMARK(BM_WorldCreate_WithGame)->Unit(benchmark::kMillisecond);

void BM_SoundBank_Synthesize(benchmark::State& state) {
    // Times the AllSounds call by itself, with no World around it, to set beside the gap between
    // the two benchmarks above.
    for (auto _ : state) benchmark::DoNotOptimize(game::sounds::AllSounds());
}
BENCHMARK(BM_SoundBank_Synthesize)->Unit(benchmark::kMillisecond);

}  // namespace
