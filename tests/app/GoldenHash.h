#pragma once
// The golden replay: a recorded input script replayed headless with one seed, no bot. Its state
// hash at the end is checked in here, so a change of the game's behaviour shows in review as a
// changed constant. `scripts/golden-hash` runs it; `scripts/golden-hash --update` writes the new
// hash here once the change is meant. That script reads these lines: keep each on one line.
namespace golden {

inline constexpr const char* kScene = "Map2";
inline constexpr const char* kSeed = "3";
inline constexpr const char* kSeconds = "60";
inline constexpr const char* kInput = "golden/map2_seed3.txt";  // under tests/fixtures
inline constexpr const char* kStateHash = "3a9f03efc7bbd22c";

}  // namespace golden
