// Parsing a wide object at two sizes ten times apart, in the same iterations: the duplicate-key
// check is linear, so ten times the members should cost about ten times the time (ratio near 10;
// a check that compares each key with every earlier one gives about 100).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/data/Json.h"

namespace {

using Clock = std::chrono::steady_clock;

// {"k0": 0, ..., "k<n-1>": n-1}, with "k0" repeated at the end when `refused`, so the whole
// object is read and checked before the parse fails.
std::string WideObject(long members, bool refused) {
    std::string text = "{";
    for (long i = 0; i < members; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    if (refused) text += ", \"k0\": 0";
    return text + "}";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_JsonWideObject(benchmark::State& state) {
    const long members = state.range(0);
    const bool refused = state.range(1) != 0;
    const std::string small = WideObject(members, refused);
    const std::string large = WideObject(members * 10, refused);
    double smallSeconds = 0.0, largeSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const engine::JsonParseResult a = engine::ParseJson(small);
        const auto t1 = Clock::now();
        const engine::JsonParseResult b = engine::ParseJson(large);
        const auto t2 = Clock::now();
        if (a.ok == refused || b.ok == refused) {
            state.SkipWithError("a wide object was not parsed as expected");
            return;
        }
        smallSeconds += Seconds(t1 - t0);
        largeSeconds += Seconds(t2 - t1);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["small_ms"] = smallSeconds / n * 1e3;
    state.counters["large_ms"] = largeSeconds / n * 1e3;
    state.counters["ratio"] = smallSeconds > 0 ? largeSeconds / smallSeconds : 0.0;
}
BENCHMARK(BM_JsonWideObject)
    ->ArgNames({"members", "refused"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
