#pragma once
// The game-over summary's lines, and the seam through which it reads the best level kept for an
// arena between runs.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "game/flow/GameManager.h"

namespace engine {
class World;
}

namespace game {

struct RunStats {
    int level = 1;                                 // the level reached
    std::array<int, GameManager::kKinds> kills{};  // indexed by GameManager::Kind
    double seconds = 0.0;                          // time survived
    std::optional<int> keptBest;                   // the best level kept before this run began
};

struct SummaryLines {
    std::string level, kills, time, best;
};

SummaryLines FormatSummary(const RunStats& stats);
// "0:07", "4:32", "1:02:03": whole seconds, rounded down.
std::string FormatDuration(double seconds);

// Where the summary reads the best level kept for an arena (the active scene's name). Whoever
// keeps the player's progress installs one; with none (tests, the bot, headless runs, or nothing
// kept yet) the summary's best line shows a dash. The HUD asks once, when the run begins, so the
// answer never includes this run; the summary shows the better of the two.
using BestLevelSource = std::function<std::optional<int>(engine::World& world, const std::string& arena)>;
void SetBestLevelSource(BestLevelSource source);  // an empty one removes it
std::optional<int> KeptBestLevel(engine::World& world, const std::string& arena);

}  // namespace game
