/*
 * Keeps the best level of each arena in memory and rewrites the file when one is beaten.
 * RecordLevel asks BestLevel first, and BestLevel loads on first use, so the levels, the unknown
 * keys and the file version are in place before Document builds the text from them. A file that
 * could not be read is remembered by a flag, which makes the next write move it aside first.
 */
#include "engine/platform/Progress.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/JsonWriting.h"
#include "engine/platform/PlayerFiles.h"

namespace engine {

void Progress::Load() {
    // Set before the read, so a missing or failed file is not read again on each call and its
    // warning is given once.
    loaded = true;
    JsonValue document;
    std::string error;
    const FileRead result = files.ReadDocument(kFileName, document, error);
    if (result == FileRead::Failed) {
        log.Warning("progress: {}; no best levels are shown (the file is kept as {}.bad when a new best is written)",
                    error, kFileName);
        setAside = true;
        return;
    }
    if (result == FileRead::Missing) return;
    std::vector<std::string> problems;
    for (const JsonMember& m : document.members) {
        if (m.first == "version") {
            int version = kVersion;
            // A file from a newer build keeps its number: version 3 stays 3 while kVersion is 1,
            // and Document writes it back.
            if (ToInteger(m.second, version) && version >= 1) fileVersion = std::max(version, kVersion);
            else problems.push_back(fmt::format("line {}: version: not a whole number from 1", m.second.line));
        } else if (m.first == "bestLevel" && m.second.IsObject()) {
            for (const JsonMember& arena : m.second.members) {
                int level = 0;
                if (ToInteger(arena.second, level) && level >= 1) best[arena.first] = level;
                else
                    problems.push_back(
                        fmt::format("line {}: bestLevel.{}: not a level from 1", arena.second.line, arena.first));
            }
        } else if (m.first == "bestLevel") {
            problems.push_back(fmt::format("line {}: bestLevel: not an object of arenas and levels", m.second.line));
        } else {
            unknown.push_back(m);
        }
    }
    if (!problems.empty())
        log.Warning("progress: {}/{}: {}; these are left out", files.Folders().data, kFileName,
                    fmt::join(problems, "; "));
}

int Progress::BestLevel(const std::string& arena) {
    if (!loaded) Load();
    const auto found = best.find(arena);
    return found == best.end() ? 0 : found->second;
}

std::string Progress::Document() const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["version"] = fileVersion;
    nlohmann::ordered_json levels = nlohmann::ordered_json::object();
    for (const auto& [arena, level] : best) levels[arena] = level;
    doc["bestLevel"] = std::move(levels);
    for (const JsonMember& m : unknown) doc[m.first] = ToNlohmann(m.second);
    return doc.dump(2) + "\n";
}

bool Progress::RecordLevel(const std::string& arena, int level) {
    // An equal level is no new best. An unrecorded arena counts as 0, so a level of 0 or less is
    // not recorded.
    if (level <= BestLevel(arena)) return false;
    best[arena] = level;
    std::string error;
    bool ok = true;
    if (setAside) {
        ok = files.SetAsideData(kFileName, error);
        // Stays set when the move fails, so the old file is not written over and the next new best
        // tries the move again.
        setAside = !ok;
    }
    if (ok) ok = files.WriteData(kFileName, Document(), error) != FileWrite::Failed;
    if (!ok) log.WarningOnce("progress write", fmt::format("progress: the best level is not kept: {}", error));
    return true;
}

}  // namespace engine
