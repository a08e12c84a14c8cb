// Heap allocations of the horde's steady frames (HordeScene.h), ours and the libraries' apart.
//
// BM_HordeAllocations counts over the frames from 60 s to 120 s of play: by then every wave of
// attacks has come round and the buffers have met their working size, so what is left is made per
// frame. HORDE_TRACE_ALLOCATIONS=N prints the N sites that allocated most over those frames, with
// their call stacks, on stderr.
//
// BM_HordeSoak plays the horde for ten minutes and reads the engine's pools (PoolUse.h), Bullet's
// heap's size classes among them, every game second: each pool's high-water mark, and the last
// time any of them grew.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "Allocations.h"
#include "HordeScene.h"
#include "engine/core/PoolUse.h"
#include "engine/physics/BulletHeap.h"
#include "engine/physics/PhysicsWorld.h"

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
    const std::size_t bulletAsked = engine::bullet_heap::Read().requests;
    for (auto _ : state) horde.Frame();
    const std::size_t bulletAskedAfter = engine::bullet_heap::Read().requests;
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - ours) / frames;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bench::BulletAllocationCount() - bullet) / frames;
    state.counters["recast_allocs_per_frame"] = static_cast<double>(bench::RecastAllocationCount() - recast) / frames;
    // Bullet's requests to its heap, most of them served from a free list.
    state.counters["bullet_blocks_per_frame"] = static_cast<double>(bulletAskedAfter - bulletAsked) / frames;
    if (trace) {
        bench::TraceAllocations(false);
        bench::PrintAllocationTrace(stderr, std::max(1, std::atoi(trace)), frames);
    }
}
BENCHMARK(BM_HordeAllocations)->Iterations(kCountedFrames)->Unit(benchmark::kMillisecond);

constexpr double kSoakSeconds = 600.0;

void BM_HordeSoak(benchmark::State& state) {
    for (auto _ : state) {
        bench::Horde horde;
        if (!horde.problem.empty()) {
            state.SkipWithError(horde.problem.c_str());
            return;
        }
        struct Mark {
            std::size_t used = 0, capacity = 0;
            double grewAt = 0.0;  // game time of its last new capacity
        };
        std::map<std::string_view, Mark> marks;  // by the pools' own names: reading them allocates nothing
        engine::PoolReport report;
        double lastGrowth = 0.0;
        const double start = horde.world.Time().time;
        auto read = [&] {
            report.clear();
            horde.world.Physics().ReportPools(report);
            engine::bullet_heap::ReportPools(report);
            const double now = horde.world.Time().time;
            for (const engine::PoolUse& p : report) {
                Mark& m = marks[p.name];
                m.used = std::max(m.used, p.used);
                if (p.capacity > m.capacity) {
                    if (m.capacity != 0) m.grewAt = lastGrowth = std::max(lastGrowth, now);
                    m.capacity = p.capacity;
                }
            }
        };
        read();
        report.reserve(report.size());
        // The last five minutes' allocations, when every pool has long met its working size.
        std::size_t ours = 0, bullet = 0, recast = 0;
        long frames = 0, counted = 0;
        while (horde.world.Time().time < kSoakSeconds) {
            if (counted == 0 && horde.world.Time().time >= kSoakSeconds / 2) {
                ours = bench::AllocationCount();
                bullet = bench::BulletAllocationCount();
                recast = bench::RecastAllocationCount();
                counted = frames;
            }
            horde.Frame();
            if (++frames % 60 == 0) read();
        }
        read();
        // Read before the first counter is set: setting one allocates.
        const auto last = static_cast<double>(frames - counted);
        const double oursLate = static_cast<double>(bench::AllocationCount() - ours) / last;
        const double bulletLate = static_cast<double>(bench::BulletAllocationCount() - bullet) / last;
        const double recastLate = static_cast<double>(bench::RecastAllocationCount() - recast) / last;
        state.counters["soak_s"] = horde.world.Time().time - start;
        state.counters["last_growth_s"] = lastGrowth;
        state.counters["allocs_per_frame_late"] = oursLate;
        state.counters["bullet_allocs_per_frame_late"] = bulletLate;
        state.counters["recast_allocs_per_frame_late"] = recastLate;
        std::fprintf(stderr, "pool high-water marks over %.0f s of the horde:\n", kSoakSeconds);
        for (const auto& [name, m] : marks)
            std::fprintf(stderr, "  %-28.*s used %7zu  capacity %7zu  last grew at %5.0f s\n",
                         static_cast<int>(name.size()), name.data(), m.used, m.capacity, m.grewAt);
    }
}
BENCHMARK(BM_HordeSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
