#pragma once
// The soundtrack's loops, synthesized in code: the menu's theme, the arena's groove and the layer
// it gains while a boss is alive, and the arena's ambience (wind and distant noises).
//
// Each is a stereo loop whose end runs into its start without a seam. They are long (tens of
// seconds), so each is made once per process, on first use, and shared by every World after; the
// window starts making them all ahead of time (PrepareLoops).
// The arena's groove and its boss layer are the same length and tempo: played from the same
// moment they stay in time, and the layer fades in and out over the groove.
#include <memory>

namespace engine {
class AudioClip;
}

namespace game::sounds {

using Loop = std::shared_ptr<const engine::AudioClip>;

const Loop& MenuTheme();       // "MenuTheme": pads and a slow arpeggio, no drums
const Loop& ArenaGroove();     // "ArenaGroove": bass, pads and a steady kick
const Loop& ArenaBossLayer();  // "ArenaBossLayer": hats, driving drums and a lead over the groove
const Loop& ArenaAmbience();   // "ArenaAmbience": wind with far rumbles, a howl and a clank

// Starts making every loop on a thread of its own, in the order the game first plays them, so
// neither the menu's first frame nor the arena's waits on the synthesis (about 0.15 s of it);
// a loop asked for before its turn is made, or waited for, by whoever asks. Once per process,
// and joined at exit. Where there are no threads (the browser build) it does nothing and each
// loop is made on first use.
void PrepareLoops();

}  // namespace game::sounds
