// horde_frame_bench: the horde's frame (HordeScene.h) on its own, with no benchmark library, so the
// same program runs natively and as WebAssembly under node. Prints one JSON line:
//   {"bench":"horde_frame","build":"native","frames":600,"ms_per_frame":3.61,"agents":160,...}
// bench/web-vs-native.sh runs both builds and compares them.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <chrono>

#include "bench/HordeScene.h"
#include "engine/nav/Navigation.h"

// Times the horde's frame in three stages: read the options, let the Horde constructor build and
// settle the scene, then run a plain loop of Frame() between two clock readings. Settling is
// finished before the clock starts, so it never counts. The exit code is 2 for bad options and 1
// for a scene that reports a problem.
int main(int argc, char** argv) {
    CLI::App cli{"The horde's frame (Map2, 160 agents) timed on its own; prints one JSON line.", "horde_frame_bench"};
    int frames = 600;
    int agents = bench::kAgents;
    cli.add_option("--frames", frames, "frames to time after the 20 s of settling")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--agents", agents, "the horde's size (a profile of the larger sizes of horde_bench)")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help
        // would end as an error with code 2.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        fmt::print(stderr, "horde_frame_bench: {}\n", e.what());
        return 2;
    }

    bench::Horde horde(agents);
    // The constructor can return early with manager still null, and Frame() dereferences it, so
    // nothing may run before this check.
    if (!horde.problem.empty()) {
        fmt::print(stderr, "horde_frame_bench: the horde is not as it should be: {}\n", horde.problem);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) horde.Frame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

#ifdef __EMSCRIPTEN__
    const char* build = "wasm";
#else
    const char* build = "native";
#endif
    // For 600 frames this is 10 s of game time; at 3.61 ms a frame the wall time is 2.166 s,
    // giving about 4.62 game seconds per wall second.
    const double gameSeconds = frames * bench::kFrame;
    fmt::print(
        "{{\"bench\":\"horde_frame\",\"build\":\"{}\",\"frames\":{},\"ms_per_frame\":{:.3f},\"agents\":{},"
        "\"game_s_per_wall_s\":{:.2f}}}\n",
        build, frames, wall / frames * 1e3, horde.world.Navigation().ActiveAgentCount(), gameSeconds / wall);
    return 0;
}
