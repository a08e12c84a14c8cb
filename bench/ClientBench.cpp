// Frames per second of the window build at 1280 × 720 with 100 coloured figures in view, drawn
// and not drawn, in one run. Needs a display: `xvfb-run -a build/bench/horde_client_bench`.
// `cpu_ms` is the whole process's CPU time per frame, every renderer thread included.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "client/Client.h"
#include "client/SceneRenderer.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderers.h"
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

// A ground, a sun with shadows, a camera and 100 figures (capsule body, sphere head, box arms).
void BuildScene(engine::World& world) {
    auto mesh = [&](const char* name) { return world.Assets().Find<engine::Mesh>(name); };
    auto& camera = world.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<engine::Camera>();
    camera.GetTransform().SetPosition({0.0f, 6.0f, -14.0f});
    camera.GetTransform().SetEulerAngles({18.0f, 0.0f, 0.0f});
    auto& sun = world.CreateObject("Sun");
    auto& light = sun.AddComponent<engine::Light>();
    light.lightType = engine::LightType::Directional;
    light.shadows = engine::LightShadows::Soft;
    sun.GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    auto& ground = world.CreateObject("Ground");
    ground.AddComponent<engine::MeshRenderer>().mesh = mesh("Plane");
    ground.GetTransform().SetLocalScale({10.0f, 1.0f, 10.0f});
    for (int i = 0; i < 100; ++i) {
        auto& figure = world.CreateObject("Figure");
        figure.GetTransform().SetPosition(
            {static_cast<float>(i % 10) * 2.2f - 10.0f, 1.0f, static_cast<float>(i / 10) * 2.2f});
        auto& body = figure.AddComponent<engine::MeshRenderer>();
        body.mesh = mesh("Capsule");
        body.color = {0.3f + 0.07f * static_cast<float>(i % 10), 0.4f, 0.8f - 0.06f * static_cast<float>(i / 10), 1.0f};
        auto& head = world.CreateObject("Head", &figure);
        head.GetTransform().SetLocalPosition({0.0f, 1.2f, 0.0f});
        head.GetTransform().SetLocalScale(engine::Vec3(0.6f));
        head.AddComponent<engine::MeshRenderer>().mesh = mesh("Sphere");
        for (float side : {-1.0f, 1.0f}) {
            auto& arm = world.CreateObject("Arm", &figure);
            arm.GetTransform().SetLocalPosition({side * 0.65f, 0.2f, 0.0f});
            arm.GetTransform().SetLocalScale({0.25f, 1.1f, 0.25f});
            auto& r = arm.AddComponent<engine::MeshRenderer>();
            r.mesh = mesh("Cube");
            r.color = {0.8f, 0.3f, 0.2f, 1.0f};
        }
    }
}

void Frames(benchmark::State& state, bool drawing) {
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
    BuildScene(world);
    client->SetDrawingEnabled(drawing);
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

}  // namespace

BENCHMARK_MAIN();
