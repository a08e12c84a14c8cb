/*
 * Turns a finished run's numbers into the lines of text shown at game over, and passes questions
 * about the kept best level to a replaceable callback. Formatting works only from the RunStats it
 * is given and never calls that callback, so the caller must fetch the kept level beforehand.
 */
#include "game/hud/RunSummary.h"

#include <cmath>

#include <fmt/format.h>

namespace game {

namespace {

BestLevelSource& Source() {
    static BestLevelSource source;
    return source;
}

struct KindWords {
    const char* one;
    const char* many;
};
// In the order of GameManager::Kind, because FormatSummary uses one index for both the counts and
// these words.
constexpr KindWords kKindWords[GameManager::kKinds] = {
    {"zombie", "zombies"}, {"wolf", "wolves"},  {"rhino", "rhinos"},
    {"bull", "bulls"},     {"devil", "devils"}, {"helicopter", "helicopters"},
};

}  // namespace

std::string FormatDuration(double seconds) {
    // NaN, infinite and negative times become 0 before the cast, which would be undefined for
    // values that don't fit. 3723.9 gives 3723, shown as "1:02:03".
    const long long whole = std::isfinite(seconds) && seconds > 0.0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    return h > 0 ? fmt::format("{}:{:02}:{:02}", h, m, s) : fmt::format("{}:{:02}", m, s);
}

SummaryLines FormatSummary(const RunStats& stats) {
    SummaryLines lines;
    lines.level = fmt::format("Reached level {}", stats.level);

    int total = 0;
    std::string kinds;
    // Kinds without kills are left out: 3 zombies and 1 wolf read "Kills 4: 3 zombies, 1 wolf".
    for (int kind = 0; kind < GameManager::kKinds; ++kind) {
        const int n = stats.kills[static_cast<std::size_t>(kind)];
        if (n <= 0) continue;
        total += n;
        kinds += fmt::format("{}{} {}", kinds.empty() ? "" : ", ", n,
                             n == 1 ? kKindWords[kind].one : kKindWords[kind].many);
    }
    lines.kills = kinds.empty() ? "Kills 0" : fmt::format("Kills {}: {}", total, kinds);
    lines.time = "Survived " + FormatDuration(stats.seconds);

    // Equalling the kept level is not a new best: only a higher one is marked.
    if (!stats.keptBest) lines.best = "Best level here: \u2014";
    else if (stats.level > *stats.keptBest) lines.best = fmt::format("Best level here: {} (new best)", stats.level);
    else lines.best = fmt::format("Best level here: {}", *stats.keptBest);
    return lines;
}

void SetBestLevelSource(BestLevelSource source) { Source() = std::move(source); }

std::optional<int> KeptBestLevel(engine::World& world, const std::string& arena) {
    // Calling an empty std::function would throw, so no source counts as nothing kept.
    if (!Source()) return std::nullopt;
    return Source()(world, arena);
}

}  // namespace game
