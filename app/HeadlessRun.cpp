/*
 * Plays one scene for a set stretch of game time at a fixed step, then turns the outcome into
 * printed figures and an exit status. The input script, the output paths and the scene are checked
 * before the first frame, and a fault in one of them ends the run with status 2. Each frame then
 * takes its input from the bot or the script, copies it to a recorder if one is wanted, and steps
 * the World. Files are saved after the loop and before the summary, so a failed save also returns
 * 2 and prints no figures.
 */
#include "app/HeadlessRun.h"

#include <fmt/format.h>
#include <unistd.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioCapture.h"
#include "engine/core/World.h"
#include "engine/data/AtomicFile.h"
#include "engine/data/DataFile.h"
#include "engine/input/InputScript.h"
#include "game/GameTypes.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/GameStateHash.h"
#include "game/flow/GameManager.h"

namespace app {

int RunHeadless(const HeadlessOptions& options) {
    engine::WorldOptions worldOptions;
    worldOptions.assetsRoot = options.assetsRoot;
    worldOptions.bakedRoot = options.bakedRoot;
    worldOptions.seed = options.seed;
    worldOptions.playerFolders = options.folders;
    game::UseGame(worldOptions);
    engine::World world(worldOptions);
    if (options.quiet) world.Log().echoLevel = engine::LogLevel::Warning;
    // Long runs keep counts, not every line.
    world.Log().capture = false;

    // Stays empty when no input file is given; the loop below still applies it each frame unless
    // the bot plays.
    engine::InputScript script;
    if (options.inputFile) {
        std::string error;
        bool loaded = false;
        if (*options.inputFile == "-") {
            std::string text;
            loaded = engine::ReadDataStream(STDIN_FILENO, "standard input", text, error) &&
                     engine::InputScript::Parse(text, "standard input", script, error);
        } else {
            loaded = engine::InputScript::Load(*options.inputFile, script, error);
        }
        if (!loaded) {
            fmt::print(stderr, "horde: {}\n", error);
            return 2;
        }
    }
    engine::InputRecorder recorder;
    if (options.recordFile) {
        // Fail before the run, not after it: an unwritable path would lose the whole recording.
        // Only checked: a file already there is replaced when the run has ended, not before.
        std::string error;
        if (!engine::CanWriteFileAtomically(*options.recordFile, error)) {
            fmt::print(stderr, "horde: --record: {}\n", error);
            return 2;
        }
    }
    std::unique_ptr<engine::AudioCapture> capture;
    if (options.captureAudio) {
        std::string error;
        if (!engine::CanWriteFileAtomically(*options.captureAudio, error)) {
            fmt::print(stderr, "horde: --capture-audio: {}\n", error);
            return 2;
        }
        // Made before the scene is loaded, so it is in place for the whole run.
        capture = std::make_unique<engine::AudioCapture>(world);
    }
    if (!world.Scenes().HasScene(options.scene)) {
        fmt::print(stderr, "horde: no scene named '{}' in {}/scenes\n", options.scene, world.Assets().Root());
        return 2;
    }
    if (!world.Scenes().LoadSceneNow(options.scene)) {
        fmt::print(stderr, "horde: scene '{}' could not be loaded (see the error above)\n", options.scene);
        return 2;
    }

    constexpr double kStep = 1.0 / 60.0;
    // Adding a half rounds to the nearest frame, which also absorbs the error of dividing by an
    // inexact 1/60: 10 s gives 600 frames, and 0.01 s gives 0.6 + 0.5, cut to 1.
    const auto frames = static_cast<long>(options.seconds / kStep + 0.5);
    long frame = 0;
    // Takes the same seed as the World, so one option fixes both.
    game::AutoPlayer bot(options.seed);
    // Null means nothing is recorded; both branches of the loop take it that way.
    engine::InputRecorder* recording = options.recordFile ? &recorder : nullptr;
    for (; frame < frames && !world.Application().quitRequested; ++frame) {
        if (options.autoplay) {
            bot.Drive(world, recording);
        } else {
            script.ApplyNext(world);
            // Copies only the events of the frame about to run: at FrameNumber() 41, those
            // numbered 42. Events beyond the run's last frame are never reached, so the recording
            // leaves them out.
            if (recording)
                for (const engine::InputEvent& e : script.Events())
                    if (e.frame == world.FrameNumber() + 1) recording->Add(e);
        }
        world.Frame(kStep);
    }
    if (capture) {
        std::string error;
        if (!capture->Save(*options.captureAudio, error)) {
            fmt::print(stderr, "horde: --capture-audio: {}\n", error);
            return 2;
        }
    }
    if (recording) {
        std::string error;
        if (!recorder.Save(*options.recordFile, error)) {
            fmt::print(stderr, "horde: --record: {}\n", error);
            return 2;
        }
    }

    const int errors = world.Log().Count(engine::LogLevel::Error);
    fmt::print("scene {}: {} frames, {:.2f} s game time, {} objects alive, {} errors, {} warnings logged\n",
               world.Scenes().ActiveSceneName(), frame, world.Time().time, world.ObjectCount(), errors,
               world.Log().Count(engine::LogLevel::Warning));
    if (const auto& manager = game::GameManager::instance) {
        fmt::print("level {}{}\n", manager->Level, manager->gameOver ? ", game over" : "");
        // A kind with neither spawns nor kills gets no line.
        for (int kind = 0; kind < game::GameManager::kKinds; ++kind)
            if (manager->registeredTotal[kind] > 0 || manager->killedTotal[kind] > 0)
                fmt::print("  {:<10} {:>4} spawned {:>4} killed\n", game::GameManager::KindName(kind),
                           manager->registeredTotal[kind], manager->killedTotal[kind]);
    }
    if (options.autoplay) fmt::print("{}", bot.FormatReport());
    fmt::print("state hash {:016x}\n", game::GameStateHash(world));
    // Logged errors change the status only with failOnError: three errors without it still return
    // 0.
    return options.failOnError && errors > 0 ? 1 : 0;
}

}  // namespace app
