/*
 * Turns a scene's "navigation" JSON block into NavSettings and decides which values are usable.
 * ReadNavSettings copies the base, looks up each JSON member in a table of names and member
 * pointers, and stores the converted value. Validate then judges the merged result, and any
 * problem is thrown as a DataError with a line. Navigation runs this both as the scene's settings
 * check and again when the scene has loaded.
 */
#include "engine/nav/NavSettings.h"

#include <fmt/format.h>

#include <cmath>
#include <variant>

#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace engine {
namespace {

// The alternative held by the variant decides how the JSON value is converted, so a new member
// needs no code of its own.
struct Member {
    const char* name;
    std::variant<float NavSettings::*, int NavSettings::*> field;
};

// A setting left out of this table is refused as unknown. The order is the one in which the error
// message lists the names.
constexpr Member kMembers[] = {
    {"agentRadius", &NavSettings::agentRadius},
    {"agentHeight", &NavSettings::agentHeight},
    {"agentMaxClimb", &NavSettings::agentMaxClimb},
    {"agentMaxSlope", &NavSettings::agentMaxSlope},
    {"cellSize", &NavSettings::cellSize},
    {"cellHeight", &NavSettings::cellHeight},
    {"regionMinSize", &NavSettings::regionMinSize},
    {"regionMergeSize", &NavSettings::regionMergeSize},
    {"edgeMaxLength", &NavSettings::edgeMaxLength},
    {"edgeMaxError", &NavSettings::edgeMaxError},
    {"detailSampleDistance", &NavSettings::detailSampleDistance},
    {"detailSampleMaxError", &NavSettings::detailSampleMaxError},
    {"tileSize", &NavSettings::tileSize},
    {"maxAgents", &NavSettings::maxAgents},
    {"maxAgentRadius", &NavSettings::maxAgentRadius},
};

}  // namespace

// Returns the first problem found, so several bad values surface one at a time.
std::string NavSettings::Validate() const {
    // The comparison alone would let infinity through; NaN fails either way.
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0.0f; };
    if (!positive(agentRadius)) return fmt::format("agentRadius must be above 0 (is {})", agentRadius);
    if (!positive(agentHeight)) return fmt::format("agentHeight must be above 0 (is {})", agentHeight);
    if (!nonNegative(agentMaxClimb)) return fmt::format("agentMaxClimb must be 0 or more (is {})", agentMaxClimb);
    // Written as a negated range so that NaN, for which every comparison is false, is refused.
    if (!(agentMaxSlope >= 0.0f && agentMaxSlope < 90.0f))
        return fmt::format("agentMaxSlope must be in [0, 90) degrees (is {})", agentMaxSlope);
    if (!positive(cellSize)) return fmt::format("cellSize must be above 0 (is {})", cellSize);
    if (!positive(cellHeight)) return fmt::format("cellHeight must be above 0 (is {})", cellHeight);
    if (!nonNegative(regionMinSize) || !nonNegative(regionMergeSize) || !nonNegative(edgeMaxLength) ||
        !nonNegative(edgeMaxError) || !nonNegative(detailSampleDistance) || !nonNegative(detailSampleMaxError))
        return "region, edge and detail sizes must be 0 or more";
    // 0 passes, 1 to 15 do not, 16 to 1024 do.
    if (tileSize < 0 || (tileSize > 0 && tileSize < 16) || tileSize > 1024)
        return fmt::format("tileSize must be 0 (one tile) or 16 to 1024 cells (is {})", tileSize);
    if (maxAgents < 1 || maxAgents > 4096) return fmt::format("maxAgents must be 1 to 4096 (is {})", maxAgents);
    if (!positive(maxAgentRadius)) return fmt::format("maxAgentRadius must be above 0 (is {})", maxAgentRadius);
    return {};
}

NavSettings ReadNavSettings(const JsonValue& block, const NavSettings& base) {
    if (!block.IsObject())
        throw DataError(block.line, fmt::format("\"navigation\" must be an object, not {}", ToString(block.kind)));
    // Members the block does not name keep their value from `base`, which itself is not changed.
    NavSettings read = base;
    for (const auto& [key, value] : block.members) {
        const Member* member = nullptr;
        for (const Member& m : kMembers)
            if (key == m.name) member = &m;
        if (!member) {
            std::string known;
            for (const Member& m : kMembers) known += (known.empty() ? "" : ", ") + std::string(m.name);
            throw DataError(value.line,
                            fmt::format("unknown navigation setting \"{}\" (expected one of {})", key, known));
        }
        // get_if yields a pointer to the member pointer, hence the double dereference when the
        // value is stored.
        if (auto* f = std::get_if<float NavSettings::*>(&member->field)) {
            if (!value.IsNumber())
                throw DataError(value.line, fmt::format("\"{}\" must be a number, not {}", key, ToString(value.kind)));
            if (!ToFinite(value, read.*(*f)))
                throw DataError(value.line,
                                fmt::format("\"{}\" is {}, outside the range of a float", key, NumberText(value)));
        } else if (!ToInteger(value, read.*std::get<int NavSettings::*>(member->field))) {
            throw DataError(value.line, fmt::format("\"{}\" must be an integer within an int's range", key));
        }
    }
    // Reported at the block's line, not a member's, since the bad value may come from `base`.
    if (std::string problem = read.Validate(); !problem.empty()) throw DataError(block.line, problem);
    return read;
}

}  // namespace engine
