// horde: the game. In a window by default; headless mode runs a scene at a fixed step and prints
// a summary.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/HeadlessRun.h"
#include "app/SoakRun.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetLocator.h"
#include "engine/core/World.h"
#include "engine/platform/PlayerFiles.h"
#include "engine/platform/Settings.h"
#include "game/GameTypes.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/sounds/Music.h"
#ifdef HORDE_WITH_CLIENT
#include "client/Client.h"
#endif
#ifdef __EMSCRIPTEN__
#include "app/WebPage.h"
#endif

namespace {

// A finite number in [low, high]; CLI11's own range test lets "nan" through.
CLI::Validator FiniteIn(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            // strtod leaves end at the first character it can't use, so "5x" stops at the x and is
            // refused, while "1e3" is read whole as 1000.
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The empty test comes first because strtod on empty text returns 0 with end already
            // at the terminator, which would pass as a good 0. isfinite is needed for "nan", since
            // both range comparisons are false for it. The two bounds themselves are accepted.
            if (text.empty() || *end != '\0' || !std::isfinite(value) || value < low || value > high)
                return fmt::format("'{}' is not a number from {} to {}", text, low, high);
            // To CLI11 an empty string means the value passed; other text is the error to show.
            return {};
        },
        fmt::format("NUMBER in [{} - {}]", low, high));
}

// Plain digits that fit a seed: no sign, no fraction, nothing past the largest.
CLI::Validator SeedNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            // from_chars skips no spaces and, for an unsigned type, takes no minus sign. "12.5"
            // stops at the point, so stop is not end; 18446744073709551616, one past the largest,
            // comes back with an out-of-range fault.
            const auto [stop, fault] = std::from_chars(text.data(), end, value);
            if (text.empty() || fault != std::errc() || stop != end)
                return fmt::format("'{}' is not a whole number from 0 to {}", text,
                                   std::numeric_limits<std::uint64_t>::max());
            return {};
        },
        "SEED");
}

// The help of --scene, with the scenes in the assets folder (none when there is no folder).
std::string SceneHelp(const std::string& assetsRoot) {
    const std::vector<std::string> names = engine::AssetDatabase::NamesIn(assetsRoot, "scenes", ".json");
    return fmt::format("scene to load ({}); default Menu in a window, Demo headless",
                       names.empty() ? "none found" : fmt::format("{}", fmt::join(names, ", ")));
}

}  // namespace

// Declares the options, parses them, refuses combinations that can't work together, finds the
// assets, then hands over to one runner: the soak first if asked for, then the window unless
// --headless is given, else the headless run. Bad options, a missing assets folder and a
// windowless build asked for a window all end with status 2; otherwise the status is the chosen
// runner's. The options write into locals here, so code that depends on them has to come after the
// parse.
int main(int argc, char** argv) {
    CLI::App cli{"Horde: hold the arena against ever larger waves.", "horde"};
    app::HeadlessOptions headless;
    bool runHeadless = false;
    std::string inputFile;
    std::string scene;
    cli.add_flag("--headless", runHeadless, "run without a window or sound device");
    // The scene list starts out empty because the assets folder isn't known until --assets has
    // been parsed; the help handler below replaces this description with the real names.
    auto* sceneOption = cli.add_option("--scene", scene, SceneHelp(""));
    std::string assetsDir;
    auto* assetsOption = cli.add_option("--assets", assetsDir,
                                        "the game's data, a folder holding scenes/ and templates/ (default: the "
                                        "installed ../share/horde beside bin/, or the source tree's from a build)")
                             ->type_name("DIR");
    // --assets when given, else found from the executable's own path; empty with `error` if none.
    auto assetSearch = [&] {
        // The lambda captures by reference and reads the option when called, so a call made before
        // the parse would miss --assets.
        engine::AssetSearch search;
        // Tests whether the option was on the command line, not whether its text is empty, so a
        // folder the player names is passed on as given.
        if (*assetsOption) search.given = assetsDir;
        search.executable = engine::RunningExecutable();
        return search;
    };
    auto locateAssets = [&](std::string& error) { return engine::LocateAssets(assetSearch(), error); };
    // The upper limit of 1.0e6 seconds comes to 60 million frames at 1/60 s each.
    cli.add_option("--seconds", headless.seconds, "headless: seconds of real time to run at 1/60 s per frame")
        ->check(FiniteIn(0.0, 1.0e6))
        ->capture_default_str();
    cli.add_option("--seed", headless.seed,
                   fmt::format("seed of the World's random source, 0 to {}", std::numeric_limits<std::uint64_t>::max()))
        ->check(SeedNumber())
        ->capture_default_str();
    // Not CLI::ExistingFile: "-" is standard input, and whether a path is a readable regular file
    // is for the reader to say (CLI11 would pass a FIFO, whose open then waits for a writer).
    cli.add_option("--input", inputFile, "headless: input script to replay (- for standard input)");
    std::string recordFile;
    cli.add_option("--record", recordFile, "headless: write the run's input to FILE as an input script");
    std::string captureFile;
    cli.add_option("--capture-audio", captureFile,
                   "headless: write the run's sound, as the device would play it, to FILE as a wave file");
    cli.add_flag("--autoplay", headless.autoplay, "the bot plays: moves, aims, fires, reloads, throws grenades");
    double soakMinutes = 0.0;
    // The pointer is kept so that later code can ask whether --soak was given; the minutes can't
    // tell, because 0 is within the range and is also the starting value.
    auto* soak = cli.add_option("--soak", soakMinutes,
                                "autoplay both arenas through restarts and scene loads for MINUTES of real time, "
                                "checking the enemy registry, the log and the heap")
                     ->check(FiniteIn(0.0, 1.0e5));
    cli.add_flag("--fail-on-error", headless.failOnError, "exit with status 1 when any error was logged");
    cli.add_flag("--quiet", headless.quiet, "log only warnings and errors");
    std::string dataDir;
    cli.add_option("--data-dir", dataDir,
                   "keep settings and progress in DIR and the cache in DIR/cache (also HORDE_DATA_DIR); "
                   "headless runs, the bot and screenshots keep nothing without it");
    bool hasWindowQuery = false;
    // The empty group name keeps this flag out of the help.
    cli.add_flag("--has-window", hasWindowQuery, "exit 0 when this build can open a window")->group("");
#ifdef HORDE_WITH_CLIENT
    client::ClientOptions window;
    cli.add_flag("--fullscreen", window.window.fullscreen, "window: start fullscreen (F11 toggles)");
    cli.add_option("--width", window.window.width, "window: width in screen points")
        ->check(CLI::Range(160, 16384))
        ->capture_default_str();
    cli.add_option("--height", window.window.height, "window: height in screen points")
        ->check(CLI::Range(120, 16384))
        ->capture_default_str();
    cli.add_option("--screenshot", window.screenshot, "window: render --frames frames, write this PNG and exit");
    cli.add_option("--frames", window.frames, "window: frames to render before --screenshot")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    // Settings for this run only: they override the stored ones and are never written back.
    double lookSensitivity = 1.0;
    // The pointer tells a given value from the local's 1.0, so that the stored setting is
    // overridden only on request.
    auto* lookFlag = cli.add_option("--look-sensitivity", lookSensitivity,
                                    "window: mouse and stick look speed, for this run (default: the stored setting)")
                         ->check(FiniteIn(0.01, 100.0));
    bool invertLook = false;
    auto* invertFlag = cli.add_flag("--invert-look", invertLook, "window: up looks down, for this run");
    std::vector<float> safeArea;
    // One argument such as 10,20,10,0 is split at the commas into four values, and each is
    // range-checked. The vector stays empty when the option is absent.
    cli.add_option("--safe-area", safeArea,
                   "window: LEFT,TOP,RIGHT,BOTTOM screen points the interface keeps clear, as a phone's notch would")
        ->expected(4)
        ->delimiter(',')
        ->check(FiniteIn(0.0, 4096.0));
    // The leading ! makes the flag store false, so giving --no-vsync clears vsync and leaving it
    // out keeps the default.
    cli.add_flag("!--no-vsync", window.window.vsync, "window: do not wait for the display's refresh");
    auto* drawBench = cli.add_option(
                             "--draw-bench", window.drawBenchSeconds,
                             "window: the drawing benchmark: 100 coloured figures drawn for SECONDS after a warm-up, "
                             "then the frames per second as one JSON line, and exit")
                          ->check(FiniteIn(0.1, 3600.0));
#endif

    try {
        // CLI11 reports a request for help by throwing, just as it does errors. The help types
        // derive from ParseError, so their handlers must stand before its own, or --help would end
        // as an error with status 2.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help is shown even when no assets are found, so the reason is dropped and the scene list
        // reads "none found".
        std::string ignored;
        sceneOption->description(SceneHelp(locateAssets(ignored)));
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        fmt::print(stderr, "horde: {}\nRun 'horde --help' for the options.\n", e.what());
        return 2;
    }
    // Empty text counts as not given: the fields of headless keep their defaults, and the test for
    // an input file below sees one only if it was named.
    if (!inputFile.empty()) headless.inputFile = inputFile;
    if (!scene.empty()) headless.scene = scene;
    if (!recordFile.empty()) headless.recordFile = recordFile;
    if (!captureFile.empty()) headless.captureAudio = captureFile;
    if (headless.autoplay && headless.inputFile) {
        fmt::print(stderr, "horde: --autoplay and --input both drive the player; give one of them\n");
        return 2;
    }
#ifdef HORDE_WITH_CLIENT
    if (*drawBench && (runHeadless || *sceneOption || !window.screenshot.empty() || headless.autoplay || *soak)) {
        fmt::print(stderr,
                   "horde: --draw-bench draws a scene of its own in the window; give it without --scene, "
                   "--screenshot, --autoplay, --soak and --headless\n");
        return 2;
    }
#endif
    // The count is needed because a missing --data-dir and one given as "" both leave dataDir
    // empty; only the second is refused.
    if (cli.count("--data-dir") && dataDir.empty()) {
        fmt::print(stderr, "horde: --data-dir: give a folder\n");
        return 2;
    }
    // The error_code overloads report failure without throwing. A path that doesn't exist yet is
    // accepted; only something there that isn't a folder is refused.
    if (std::error_code status; !dataDir.empty() && std::filesystem::exists(dataDir, status) &&
                                !std::filesystem::is_directory(dataDir, status)) {
        fmt::print(stderr, "horde: --data-dir: '{}' is not a folder\n", dataDir);
        return 2;
    }
    // Only a window the player plays in keeps their files; everything else takes the override.
    headless.folders = engine::OverrideFolders(dataDir);
    std::string assetsError;
    const std::string assets = locateAssets(assetsError);
    if (assets.empty()) {
        if (*assetsOption) fmt::print(stderr, "horde: --assets: {}\n", assetsError);
        else fmt::print(stderr, "horde: {}\nName the game's assets folder with --assets DIR.\n", assetsError);
        return 2;
    }
    headless.assetsRoot = assets;
    headless.bakedRoot = engine::LocateBaked(assetSearch());

    // Comes before the window branch, so --soak needs no --headless. It takes just the assets
    // folder, the minutes and the seed from the command line.
    if (*soak) {
        app::SoakOptions options;
        options.assetsRoot = assets;
        options.minutes = soakMinutes;
        options.seed = headless.seed;
        return app::RunSoak(options);
    }
#ifdef HORDE_WITH_CLIENT
    if (hasWindowQuery) return 0;
    if (!runHeadless) {
        // Without --scene the client's own default stands.
        if (!scene.empty()) window.scene = scene;
        if (safeArea.size() == 4) window.window.safeArea = {safeArea[0], safeArea[1], safeArea[2], safeArea[3]};
        window.seed = headless.seed;
        window.backdropScene = "MenuBackdrop";  // the menu over an arena with enemies walking it
        std::shared_ptr<game::AutoPlayer> bot;
        if (headless.autoplay) {
            // Attract mode: the bot plays in the window through the same virtual input.
            if (scene.empty()) window.scene = "Map2";
            // The bot shares the World's seed, so --seed sets both.
            bot = std::make_shared<game::AutoPlayer>(headless.seed);
            // Capturing the shared pointer by value keeps the bot alive for as long as the hook,
            // wherever the hook is copied or moved.
            window.beforeFrame = [bot](engine::World& world) { bot->Drive(world); };
        }
        // The bot, screenshots and the drawing benchmark keep none of the player's files.
        const bool players = !headless.autoplay && window.screenshot.empty() && window.drawBenchSeconds <= 0.0;
#ifdef __EMSCRIPTEN__
        // In the page: the player's files in the browser's storage, and the page's own hooks.
        const engine::PlayerFolders folders = players ? app::WebPlayerFolders() : headless.folders;
        // Has to follow the bot's block: this wraps whatever hook is set, and setting the bot's
        // hook afterwards would replace the page's work. Without a bot the wrapped function is
        // empty.
        window.beforeFrame = app::WithWebPage(std::move(window.beforeFrame));
#else
        // Runs that keep no player files still get the folders made from --data-dir.
        const engine::PlayerFolders folders = players ? engine::ResolvePlayerFolders(dataDir) : headless.folders;
#endif
        // Only a warning: the game goes on without saving. Runs that aren't the player's skip it,
        // as having no folder is normal for them.
        if (players && folders.data.empty())
            fmt::print(stderr,
                       "horde: warning: HOME is not set and XDG_DATA_HOME is not a full path: settings and "
                       "progress are not kept (--data-dir DIR keeps them in DIR)\n");
        std::vector<std::pair<std::string, float>> overrides;
        // The benchmark draws at the pixel ratio it is given: the web build's Auto would step it down.
        if (window.drawBenchSeconds > 0.0)
            overrides.emplace_back("renderScale", static_cast<float>(engine::RenderScale::Scale1));
        if (*lookFlag) overrides.emplace_back("lookSensitivity", static_cast<float>(lookSensitivity));
        // Overrides are pairs of a name and a float, so the switch travels as 1 or 0.
        if (*invertFlag) overrides.emplace_back("invertLook", invertLook ? 1.0f : 0.0f);
        // Made while the window and the menu come up, rather than inside their first frames.
        game::sounds::PrepareLoops();
        // The lambda fills in the World's options when the client calls it. It captures main's
        // locals by reference, and they last as long as this call.
        return client::RunClient(window, [&](engine::WorldOptions& o) {
            o.assetsRoot = assets;
            o.bakedRoot = headless.bakedRoot;
            game::UseGame(o);
            o.playerFolders = folders;
            o.settingOverrides = overrides;
        });
    }
#else
    if (hasWindowQuery) return 1;  // built without the window (HORDE_BUILD_CLIENT=OFF)
    if (!runHeadless) {
        // The suggested command names the scene asked for, or the headless default if none was.
        fmt::print(stderr,
                   "horde: this build has no window; run the headless game with\n"
                   "  horde --headless --scene {} --seconds 10\n",
                   headless.scene);
        return 2;
    }
#endif
    // Reached with --headless in either kind of build, once no soak or window query has returned
    // first.
    return app::RunHeadless(headless);
}
