// horde: the game. Headless mode runs a scene at a fixed step and prints a summary.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

#include "app/HeadlessRun.h"

int main(int argc, char** argv) {
    CLI::App cli{"Horde: hold the arena against ever larger waves.", "horde"};
    app::HeadlessOptions headless;
    bool runHeadless = false;
    std::string inputFile;
    cli.add_flag("--headless", runHeadless, "run without a window or sound device");
    cli.add_option("--scene", headless.scene, "scene to load (Menu, Map1, Map2, Demo)")->capture_default_str();
    cli.add_option("--seconds", headless.seconds, "headless: seconds of real time to run at 1/60 s per frame")
        ->check(CLI::Range(0.0, 1.0e6))
        ->capture_default_str();
    cli.add_option("--seed", headless.seed, "seed of the World's random source")->capture_default_str();
    cli.add_option("--input", inputFile, "headless: input script to replay")->check(CLI::ExistingFile);
    std::string recordFile;
    cli.add_option("--record", recordFile, "headless: write the run's input to FILE as an input script");
    cli.add_flag("--autoplay", headless.autoplay, "the bot plays: moves, aims, fires, reloads, throws grenades");
    cli.add_flag("--fail-on-error", headless.failOnError, "exit with status 1 when any error was logged");
    cli.add_flag("--quiet", headless.quiet, "log only warnings and errors");
    bool hasWindowQuery = false;
    cli.add_flag("--has-window", hasWindowQuery, "exit 0 when this build can open a window")->group("");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        fmt::print(stderr, "horde: {}\nRun 'horde --help' for the options.\n", e.what());
        return 2;
    }
    if (!inputFile.empty()) headless.inputFile = inputFile;
    if (!recordFile.empty()) headless.recordFile = recordFile;
    if (headless.autoplay && headless.inputFile) {
        fmt::print(stderr, "horde: --autoplay and --input both drive the player; give one of them\n");
        return 2;
    }

    if (hasWindowQuery) return 1;  // this build has no window yet
    if (!runHeadless) {
        fmt::print(stderr,
                   "horde: this build has no window yet; run the headless game with\n"
                   "  horde --headless --scene {} --seconds 10\n",
                   headless.scene);
        return 2;
    }
    return app::RunHeadless(headless);
}
