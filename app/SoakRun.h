#pragma once
// The soak: autoplay in both arenas back to back, through restarts and scene loads, checking the
// enemy registry and the log after every frame and the live heap at each arena visit.
#include <cstdint>
#include <string>

namespace app {

struct SoakOptions {
    std::string assetsRoot;        // the assets folder (engine/assets/AssetLocator.h)
    double minutes = 2.0;          // wall-clock budget; the cycle under way is finished first
    double segmentSeconds = 30.0;  // game time per arena visit
    std::uint64_t seed = 1;
    double growthLimitMb = 2.0;  // live heap growth allowed after the warm-up cycle
};

// Prints progress and the figures; 0 when every check held, 1 on the first fault.
int RunSoak(const SoakOptions& options);

}  // namespace app
