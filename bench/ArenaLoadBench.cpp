// horde_arena_load_bench: an arena's load with its navigation mesh read from the build's bake
// against the same load building it, with no benchmark library, so the same program runs
// natively and as WebAssembly under node (the web backend: preset web-nav). Loads in turn, best
// of each; prints one JSON line:
//   {"bench":"arena_load","build":"wasm","scene":"Map2","baked_ms":..,"built_ms":..,"ratio":..}
//   horde_arena_load_bench [--scene Map2] [--rounds 10] [--baked DIR] [--only baked|built]
// (--only: one kind of load alone, for a profile of it).
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>

#include "bench/HordeScene.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "game/flow/GameManager.h"

int main(int argc, char** argv) {
    CLI::App cli{"An arena's load, baked mesh against building it; prints one JSON line.", "horde_arena_load_bench"};
    std::string scene = "Map2", baked = HORDE_BAKED_DIR;
    std::string only;
    int rounds = 10;
    cli.add_option("--scene", scene, "the arena")->capture_default_str();
    cli.add_option("--rounds", rounds, "loads of each kind")->check(CLI::Range(1, 1000))->capture_default_str();
    cli.add_option("--baked", baked, "the build's baked folder")->capture_default_str();
    cli.add_option("--only", only, "one kind of load alone")->check(CLI::IsMember({"baked", "built"}));
    CLI11_PARSE(cli, argc, argv);

    double best[2] = {1e9, 1e9};  // baked, built
    for (int r = 0; r < rounds; ++r)
        for (int kind = 0; kind < 2; ++kind) {
            if (only == (kind == 0 ? "built" : "baked")) continue;
            engine::WorldOptions options = bench::GameOptions();
            options.bakedRoot = kind == 0 ? baked : baked + "/none";
            engine::World world(options);
            game::GameManager::instance = {};
            const auto t0 = std::chrono::steady_clock::now();
            const bool loaded = world.Scenes().LoadSceneNow(scene);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const auto want = kind == 0 ? engine::NavMeshOrigin::Baked : engine::NavMeshOrigin::Built;
            if (!loaded || world.Navigation().MeshOrigin() != want) {
                fmt::print(stderr, "horde_arena_load_bench: {} did not load {} (baked folder '{}')\n", scene,
                           kind == 0 ? "from its bake" : "building its mesh", baked);
                return 1;
            }
            best[kind] = std::min(best[kind], ms);
            game::GameManager::instance = {};
        }
#ifdef __EMSCRIPTEN__
    const char* build = "wasm";
#else
    const char* build = "native";
#endif
    fmt::print(
        "{{\"bench\":\"arena_load\",\"build\":\"{}\",\"scene\":\"{}\",\"baked_ms\":{:.2f},\"built_ms\":{:.2f},"
        "\"ratio\":{:.3f}}}\n",
        build, scene, best[0], best[1], only.empty() ? best[0] / best[1] : 0.0);
    return 0;
}
