#pragma once
// Switch transitions queued between frames and latched once per frame.
#include <cstddef>
#include <vector>

namespace engine {

// One switch (key, button) as seen by the whole of the current frame.
struct LatchState {
    bool held = false;
    bool down = false;  // went down this frame
    bool up = false;    // went up this frame
};

// Each switch takes at most one transition per frame; later ones wait for the next frame, so a
// press and release that both arrive between two frames still show as went-down, then went-up.
class LatchQueue {
public:
    LatchQueue() { events.reserve(64); }
    void Queue(int index, bool down) { events.push_back({index, down}); }
    void Clear() { events.clear(); }

    template <class States>
    void Latch(States& states) {
        for (auto& s : states) s.down = s.up = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event e = events[i];
            LatchState& s = states[static_cast<std::size_t>(e.index)];
            if (s.down || s.up) {
                events[kept++] = e;  // this switch already changed this frame
                continue;
            }
            if (e.down == s.held) continue;  // a repeat, no change
            s.held = e.down;
            (e.down ? s.down : s.up) = true;
        }
        events.resize(kept);
    }

private:
    struct Event {
        int index;
        bool down;
    };
    std::vector<Event> events;
};

}  // namespace engine
