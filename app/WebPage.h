#pragma once
// The game's side of the web page (web/site/page.js), in the browser build only. The page tells
// the game when the tab is hidden or shown, when the back gesture should leave an arena and
// when it has stopped the game (a lost graphics context); the game gives the page its first
// frame, its scene changes and the pixel ratio to draw at, and takes from it the safe-area
// insets. The player's files live in IndexedDB (web/player-files.pre.js mounts it before main).
//
// Hidden, the game pauses as on any focus loss (one frame of no time applies the pause) and runs
// no frames until shown again. The render scale setting caps the pixel ratio; on Auto the first
// frames' speed picks it. With `?test` in the address the game reports what the browser tests
// read (the frame, scene, player, enemies, controls, errors) to the page's read-only hook.
#include <functional>

#include "engine/data/PlayerFolders.h"

namespace engine {
class World;
}

namespace app {

// The data folder IndexedDB is mounted at (the cache stays in memory: it can be rebuilt).
engine::PlayerFolders WebPlayerFolders();

// The client's before-frame hook with the page's own work done first.
std::function<void(engine::World&)> WithWebPage(std::function<void(engine::World&)> beforeFrame);

}  // namespace app
