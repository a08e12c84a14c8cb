// Heap allocations of the horde's steady frames (HordeScene.h), ours and the libraries' apart.
//
// Counted over the frames from 60 s to 120 s of play: by then every wave of attacks has come
// round and the buffers have met their working size, so what is left is made per frame.
// HORDE_TRACE_ALLOCATIONS=N prints the N sites that allocated most over those frames, with their
// call stacks, on stderr.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Allocations.h"
#include "HordeScene.h"

namespace {

constexpr double kCountFrom = 60.0;  // s of play
constexpr int kCountedFrames = 60 * 60;

void BM_HordeAllocations(benchmark::State& state) {
    bench::Horde horde;
    if (!horde.problem.empty()) {
        state.SkipWithError(horde.problem.c_str());
        return;
    }
    while (horde.world.Time().time < kCountFrom) horde.Frame();
    const char* trace = std::getenv("HORDE_TRACE_ALLOCATIONS");
    if (trace) bench::TraceAllocations(true);
    const std::size_t ours = bench::AllocationCount();
    const std::size_t bullet = bench::BulletAllocationCount();
    const std::size_t recast = bench::RecastAllocationCount();
    for (auto _ : state) horde.Frame();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - ours) / frames;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bench::BulletAllocationCount() - bullet) / frames;
    state.counters["recast_allocs_per_frame"] = static_cast<double>(bench::RecastAllocationCount() - recast) / frames;
    if (trace) {
        bench::TraceAllocations(false);
        bench::PrintAllocationTrace(stderr, std::max(1, std::atoi(trace)), frames);
    }
}
BENCHMARK(BM_HordeAllocations)->Iterations(kCountedFrames)->Unit(benchmark::kMillisecond);

}  // namespace
