#pragma once
// The headless mode of `horde`: a World at a fixed 1/60 s, a summary at the end.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/platform/PlayerFiles.h"

namespace app {

struct HeadlessOptions {
    std::string assetsRoot;  // the assets folder (engine/assets/AssetLocator.h)
    std::string bakedRoot;   // what the build baked from it; empty: in the assets folder
    std::string scene = "Demo";
    double seconds = 10.0;
    std::uint64_t seed = 1;
    std::optional<std::string> inputFile;     // "-" reads the input script from standard input
    std::optional<std::string> recordFile;    // the run's input, written as an input script at the end
    std::optional<std::string> captureAudio;  // the run's mix, written as a wave file at the end
    bool autoplay = false;                    // the bot plays, through the virtual input
    bool failOnError = false;                 // exit status 1 when any error was logged
    bool quiet = false;                       // only the summary and errors
    engine::PlayerFolders folders;            // the override (--data-dir) or none: never the player's own
};

// Runs and prints the summary to stdout. Returns the process exit status.
int RunHeadless(const HeadlessOptions& options);

}  // namespace app
