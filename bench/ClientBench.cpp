// Frames per second of the window build at 1280 × 720 with 100 coloured figures in view
// (client/FigureScene.h), drawn and not drawn, in one run. Needs a display:
// `xvfb-run -a build/bench/horde_client_bench`.
// `cpu_ms` is the whole process's CPU time per frame, every renderer thread included.
//
// BM_Client_100Figures_Drawn draws with the look the graphics setting's Auto gives (Low on a
// software renderer); BM_Client_Look/NAME draws the same scene with one look each: Low, High,
// Low less one of its features, and Low plus one of High's, so each feature's cost is a difference.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/Client.h"
#include "client/FigureScene.h"
#include "client/SceneRenderer.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"

namespace {

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Frames(benchmark::State& state, bool drawing, std::optional<client::LookFeatures> look = std::nullopt) {
    engine::WorldOptions options;
    options.assetsRoot = HORDE_ASSETS_DIR;
    options.echoLog = false;
    game::UseGame(options);
    engine::World world(options);
    client::WindowSettings settings;
    settings.vsync = false;
    settings.audio = false;
    std::string error;
    auto client = client::Client::Create(world, settings, error);
    if (!client) {
        state.SkipWithError(error.c_str());
        return;
    }
    client::BuildFigureScene(world);
    client->SetDrawingEnabled(drawing);
    client->Renderer().OverrideLook(look);
    for (int i = 0; i < 10; ++i) client->Frame(1.0 / 60.0);
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) client->Frame(1.0 / 60.0);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The software renderer shades on every core: its CPU time per frame, summed over threads,
    // tells a change's worth even when other work on the machine slows the frame rate.
    state.counters["cpu_ms"] = 1000.0 * (ProcessCpuSeconds() - cpuBefore) /
                               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (drawing) {
        state.counters["draws"] = client->Renderer().Stats().drawCalls;
        state.counters["meshes"] = client->Renderer().Stats().instances;
    }
}

void BM_Client_100Figures_Drawn(benchmark::State& state) { Frames(state, true); }
void BM_Client_100Figures_NotDrawn(benchmark::State& state) { Frames(state, false); }

BENCHMARK(BM_Client_100Figures_Drawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Client_100Figures_NotDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

struct NamedLook {
    std::string name;
    client::LookFeatures look;
};

std::vector<NamedLook> Looks() {
    using client::LookFeatures;
    std::vector<NamedLook> looks = {{"low", LookFeatures::Low()}, {"high", LookFeatures::High()}};
    LookFeatures none = LookFeatures::Low();
    none.fill = none.fog = none.gamma = none.textures = none.edges = false;
    looks.push_back({"none", none});
    const std::pair<const char*, bool LookFeatures::*> lowFeatures[] = {{"fill", &LookFeatures::fill},
                                                                        {"fog", &LookFeatures::fog},
                                                                        {"gamma", &LookFeatures::gamma},
                                                                        {"textures", &LookFeatures::textures},
                                                                        {"edges", &LookFeatures::edges}};
    for (const auto& [name, flag] : lowFeatures) {
        LookFeatures l = LookFeatures::Low();
        l.*flag = false;
        looks.push_back({fmt::format("low-{}", name), l});
    }
    const std::pair<const char*, void (*)(LookFeatures&)> highFeatures[] = {
        {"detail", [](LookFeatures& l) { l.detail = true; }},
        {"softShadows", [](LookFeatures& l) { l.softShadows = true; }},
        {"trilinear", [](LookFeatures& l) { l.trilinear = true; }},
        {"shadow2048", [](LookFeatures& l) { l.shadowSize = 2048; }},
        {"shadowEveryFrame", [](LookFeatures& l) { l.shadowEveryFrame = true; }}};
    for (const auto& [name, add] : highFeatures) {
        LookFeatures l = LookFeatures::Low();
        add(l);
        looks.push_back({fmt::format("low+{}", name), l});
    }
    return looks;
}

const bool kLooksRegistered = [] {
    for (const NamedLook& named : Looks())
        benchmark::RegisterBenchmark(fmt::format("BM_Client_Look/{}", named.name).c_str(),
                                     [look = named.look](benchmark::State& state) { Frames(state, true, look); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3.0);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
