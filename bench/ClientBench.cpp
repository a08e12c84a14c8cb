// Frames per second of the window build at 1280 × 720 with 100 coloured figures in view
// (client/FigureScene.h), drawn and not drawn, in one run. Needs a display:
// `tests/client/with-xvfb 1280x720x24 build/bench/horde_client_bench`.
// `cpu_ms` is the whole process's CPU time per frame, every renderer thread included.
//
// BM_Client_Map2Enemies/LOOK is the game itself: Map2 with 140 zombies and 10 wolves chasing the
// player, all in view (EnemyView below), at the Low and High looks. A fixed settling
// and a fixed number of frames, so every run draws the same frames; `draws` and `triangles` (the
// shadow map's included) are per frame, averaged over them. _NotDrawn is the same frames undrawn.
// `main_ms` is the main thread's own CPU time per frame: the game, the draw list and the
// interface, without the renderer's shading threads.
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
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/HordeScene.h"
#include "client/Client.h"
#include "client/FigureScene.h"
#include "client/SceneRenderer.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"
#include "game/GameTypes.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerHealth.h"

namespace {

// RUSAGE_SELF: every thread of the process; RUSAGE_THREAD: the calling one.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ProcessCpuSeconds() { return CpuSeconds(RUSAGE_SELF); }
double ThreadCpuSeconds() { return CpuSeconds(RUSAGE_THREAD); }

engine::WorldOptions GameWorldOptions() {
    engine::WorldOptions options;
    options.assetsRoot = HORDE_ASSETS_DIR;
    options.echoLog = false;
    game::UseGame(options);
    return options;
}

void Frames(benchmark::State& state, bool drawing, std::optional<client::LookFeatures> look = std::nullopt) {
    engine::World world(GameWorldOptions());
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

constexpr int kViewZombies = 140;
constexpr int kViewWolves = 10;
constexpr int kViewSettleFrames = 20 * 60;
constexpr int kViewFrames = 480;

// Map2 with the horde chasing a player who runs a 12 m circle at 3 m/s, so it streams after him
// rather than piling into one heap: the nearest attack, the rest walk up behind. The player's own
// camera would stand inside the pack, so the view is a camera of its own above the south wall,
// looking over the whole arena (the HUD is drawn over it; the player's weapon, seen by the player's
// camera only, is not).
class EnemyView {
public:
    // Loads and fills the scene; empty when all is as described, else what is wrong.
    std::string Build(engine::World& world) {
        game::GameManager::instance = {};
        if (!world.Scenes().LoadSceneNow("Map2")) return "Map2 did not load";
        world.Frame(1.0 / 60.0);  // the manager and the player start
        manager = game::GameManager::instance.Get();
        if (!manager || !manager->player) return "Map2 has no game manager with a player";
        auto* health = manager->player->GetComponent<game::PlayerHealth>();
        if (!health) return "Map2's player has no PlayerHealth";
        health->SetCurrentHealth(1 << 30);  // never dies
        // The manager's counts for this level, so the director adds nobody and brings no boss.
        manager->Level = 10;
        manager->wolfLevel = 10;
        manager->currentLevel = kViewZombies;
        height = manager->player->GetTransform().Position().y;
        Spawn(world, *manager->zombie, manager->spawnpoints, kViewZombies);
        Spawn(world, *manager->wolf, manager->wolfSpawnPoints, kViewWolves);

        engine::Camera* playerCamera = world.Render().MainCamera();
        if (!playerCamera) return "Map2 has no camera";
        playerCamera->SetEnabled(false);
        playerCamera->GetGameObject().SetTag("Untagged");
        auto& watcher = world.CreateObject("Watcher");
        watcher.SetTag("MainCamera");
        auto& camera = watcher.AddComponent<engine::Camera>();
        camera.fieldOfView = playerCamera->fieldOfView;
        camera.backgroundColor = playerCamera->backgroundColor;
        watcher.GetTransform().SetPosition({0.0f, 7.0f, -27.0f});
        watcher.GetTransform().SetEulerAngles({16.0f, 0.0f, 0.0f});
        return {};
    }

    // Before each World frame: the player a step further round.
    void Step() {
        const float angle = static_cast<float>(frame++) * (3.0f / 60.0f) / 12.0f;
        manager->player->GetTransform().SetPosition({12.0f * std::cos(angle), height, 12.0f * std::sin(angle)});
    }

    // How many of the horde are standing, and how many of those the main camera sees.
    std::pair<int, int> Counted(engine::World& world) const {
        int alive = 0, inView = 0;
        engine::Camera* camera = world.Render().MainCamera();
        const engine::Mat4 viewProjection = camera ? client::DrawView::Of(*camera, 1280, 720).viewProjection
                                                   : engine::Mat4(0.0f);
        for (const engine::Ref<engine::GameObject>& enemy : enemies) {
            if (!enemy) continue;
            ++alive;
            const engine::Vec4 clip = viewProjection * engine::Vec4(enemy->GetTransform().Position(), 1.0f);
            if (clip.w > 0.0f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) ++inView;
        }
        return {alive, inView};
    }

private:
    // Placed as the horde benchmark places its enemies.
    void Spawn(engine::World& world, const engine::Template& templ,
               const std::vector<engine::Ref<engine::GameObject>>& points, int count) {
        for (int i = 0; i < count; ++i)
            enemies.push_back(world.Instantiate(templ, bench::SpawnSpot(points, i), engine::math::kIdentity));
    }

    game::GameManager* manager = nullptr;
    std::vector<engine::Ref<engine::GameObject>> enemies;
    float height = 0.0f;
    long frame = 0;
};

// The window and the view, settled; null with `error` set when either fails.
std::unique_ptr<client::Client> OpenEnemyView(engine::World& world, EnemyView& view, std::string& error) {
    client::WindowSettings settings;
    settings.vsync = false;
    settings.audio = false;
    auto client = client::Client::Create(world, settings, error);
    if (!client) return nullptr;
    error = view.Build(world);
    if (!error.empty()) return nullptr;
    client->SetBeforeFrame([&view](engine::World&) { view.Step(); });
    client->SetDrawingEnabled(false);
    for (int i = 0; i < kViewSettleFrames; ++i) client->Frame(1.0 / 60.0);
    client->SetDrawingEnabled(true);
    return client;
}

void EnemyFrames(benchmark::State& state, bool drawing, const client::LookFeatures& look) {
    engine::World world(GameWorldOptions());
    EnemyView view;
    std::string error;
    auto client = OpenEnemyView(world, view, error);
    if (!client) {
        state.SkipWithError(error.c_str());
        return;
    }
    client->Renderer().OverrideLook(look);
    client->SetDrawingEnabled(drawing);
    for (int i = 0; i < 10; ++i) client->Frame(1.0 / 60.0);
    double draws = 0.0, triangles = 0.0, instances = 0.0;
    const double cpuBefore = ProcessCpuSeconds(), mainBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        client->Frame(1.0 / 60.0);
        const client::RenderStats& stats = client->Renderer().Stats();
        draws += stats.drawCalls;
        triangles += static_cast<double>(stats.triangles);
        instances += stats.instances;
    }
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = 1000.0 * (ProcessCpuSeconds() - cpuBefore) / frames;
    state.counters["main_ms"] = 1000.0 * (ThreadCpuSeconds() - mainBefore) / frames;
    const auto [alive, inView] = view.Counted(world);
    state.counters["enemies"] = alive;
    state.counters["enemies_in_view"] = inView;  // at the last frame
    if (drawing) {
        state.counters["draws"] = draws / frames;
        state.counters["triangles"] = triangles / frames;
        state.counters["meshes"] = instances / frames;
    }
}

const bool kEnemyViewRegistered = [] {
    const std::pair<const char*, client::LookFeatures> looks[] = {{"low", client::LookFeatures::Low()},
                                                                  {"high", client::LookFeatures::High()}};
    for (const auto& [name, look] : looks)
        benchmark::RegisterBenchmark(fmt::format("BM_Client_Map2Enemies/{}", name).c_str(),
                                     [look = look](benchmark::State& state) { EnemyFrames(state, true, look); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kViewFrames);
    benchmark::RegisterBenchmark(
        "BM_Client_Map2Enemies_NotDrawn",
        [](benchmark::State& state) { EnemyFrames(state, false, client::LookFeatures::Low()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kViewFrames);
    return true;
}();

// `--screenshot=PATH[@FRAMES]`: instead of the benchmarks, the Map2 view at the High look after
// the settling and FRAMES frames (default 0), written as a PNG, to see what the benchmark draws.
int Screenshot(const std::string& argument) {
    const std::size_t at = argument.find('@');
    const std::string path = argument.substr(0, at);
    const int frames = at == std::string::npos ? 0 : std::atoi(argument.c_str() + at + 1);
    engine::World world(GameWorldOptions());
    EnemyView view;
    std::string error;
    auto client = OpenEnemyView(world, view, error);
    if (client) {
        client->Renderer().OverrideLook(client::LookFeatures::High());
        for (int i = 0; i <= frames; ++i) client->Frame(1.0 / 60.0, false);
    }
    if (!client || !client->SaveScreenshot(path, error)) {
        fmt::print(stderr, "screenshot: {}\n", error);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kScreenshot = "--screenshot=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(kScreenshot))
            return Screenshot(std::string(std::string_view(argv[i]).substr(kScreenshot.size())));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
