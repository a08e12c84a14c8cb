#pragma once
// What the player reached: the best level of each arena, kept in the data folder's
// "progress.json" as {"version": 1, "bestLevel": {"Map1": 7, "Map2": 12}}.
//
// Read on first use. A missing file is no progress yet; an unreadable or broken one gives one
// warning and is moved aside (progress.json.bad) when a new best is written, never lost.
// Keys this build does not know are written back as they were.
#include <map>
#include <string>
#include <vector>

#include "engine/data/Json.h"

namespace engine {

class Log;
class PlayerFiles;

class Progress {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kFileName = "progress.json";

    Progress(PlayerFiles& files, Log& log) : files(files), log(log) {}

    // The best level a run in `arena` (a scene name) ended at; 0 when none is recorded.
    int BestLevel(const std::string& arena);
    // A run in `arena` ended at `level`: kept (and written) when it beats the best. True for a
    // new best; a failed write is logged once and the best still counts for this run.
    bool RecordLevel(const std::string& arena, int level);

private:
    void Load();
    std::string Document() const;

    PlayerFiles& files;
    Log& log;
    bool loaded = false;
    bool setAside = false;
    int fileVersion = kVersion;
    std::map<std::string, int> best;
    std::vector<JsonMember> unknown;
};

}  // namespace engine
