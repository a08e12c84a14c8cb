#pragma once
// Input scripts: timed key, button, axis and pointer events that replay a run frame for frame.
//
// One event per line, keyed by the frame it is fed before (frames count from 1, as
// World::FrameNumber() does inside a frame); `#` starts a comment; names may hold spaces.
//
//   <frame> key <Key> down|up                 keyboard key by name ("W", "Alpha1", "UpArrow")
//   <frame> button <name> down|up             the platform's named button ("Fire1")
//   <frame> axis <name> <value>               the platform's named axis ("Mouse X")
//   <frame> mouse <0-2> down|up               pointer button
//   <frame> vbutton <name> down|up            virtual button ("Fire", "Jump")
//   <frame> vaxis <name> <value>              virtual axis ("Horizontal", "Mouse X")
//   <frame> touch <id> down|move|up <x> <y>   a finger on the interface, screen pixels, top left
//
// Lines may come in any frame order; events of one frame keep the file's order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/Key.h"

namespace engine {

class Input;
class VirtualInput;
class World;

struct InputEvent {
    enum class Kind { Key, Button, Axis, MouseButton, VirtualButton, VirtualAxis, Touch };
    enum class Phase { Down, Move, Up };
    std::uint64_t frame = 1;
    Kind kind = Kind::Key;
    engine::Key key = engine::Key::None;
    std::string name;           // button and axis events
    int id = 0;                 // mouse button, or pointer id
    bool down = false;          // key and button events
    Phase phase = Phase::Down;  // touch events
    float value = 0.0f;         // axis events
    float x = 0.0f, y = 0.0f;   // touch events
};

// The event as one script line, without a newline.
std::string FormatInputEvent(const InputEvent& event);

class InputScript {
public:
    // False, with "file:line: what", on the first malformed line; `out` is then left as it was.
    static bool Load(const std::string& path, InputScript& out, std::string& error);
    static bool Parse(const std::string& text, const std::string& file, InputScript& out, std::string& error);

    // Feeds the events of `frame`; call it before the World runs that frame. Touches go to the
    // virtual input's pointer target (the interface).
    void Apply(std::uint64_t frame, Input& input, VirtualInput& virtualInput) const;
    // Feeds the events of the World's next frame.
    void ApplyNext(World& world) const;

    const std::vector<InputEvent>& Events() const { return events; }
    std::uint64_t LastFrame() const { return events.empty() ? 0 : events.back().frame; }

private:
    std::vector<InputEvent> events;  // by frame, file order within one
};

// Collects what is fed, frame by frame, and writes it as an input script.
class InputRecorder {
public:
    void AddKey(std::uint64_t frame, Key key, bool down);
    void AddButton(std::uint64_t frame, std::string name, bool down);
    void AddAxis(std::uint64_t frame, std::string name, float value);
    void AddMouseButton(std::uint64_t frame, int button, bool down);
    void AddVirtualButton(std::uint64_t frame, std::string name, bool down);
    void AddVirtualAxis(std::uint64_t frame, std::string name, float value);
    void AddTouch(std::uint64_t frame, int id, InputEvent::Phase phase, float x, float y);
    void Add(InputEvent event);

    std::string Text() const;
    // Replaces `path` whole (WriteFileAtomically): a failed save leaves what was there.
    bool Save(const std::string& path, std::string& error) const;
    void Clear() { events.clear(); }

private:
    std::vector<InputEvent> events;
};

}  // namespace engine
