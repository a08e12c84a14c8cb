#pragma once
// Where the player's files live: the World takes these from its options and the player's files
// service (engine/platform/PlayerFiles.h) resolves them.
#include <string>

namespace engine {

struct PlayerFolders {
    std::string data;   // absolute; empty: none
    std::string cache;  // absolute; empty: none
};

}  // namespace engine
