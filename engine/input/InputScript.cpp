/*
 * Turns script text into a list of events sorted by frame, feeds that list to the two input
 * subsystems one frame at a time, and writes recorded events back out as text. Parse cuts the text
 * into lines and words and hands them to ParseLine, whose helpers throw LineError on a bad word;
 * Parse catches it and reports through its error string instead. Apply relies on the sort made by
 * Parse, since it finds a frame by binary search. FormatInputEvent is the inverse of ParseLine, so
 * a change to the words of one needs the same change in the other for recordings to load again.
 */
#include "engine/input/InputScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

#include "engine/core/World.h"
#include "engine/data/AtomicFile.h"
#include "engine/data/DataFile.h"
#include "engine/data/NumberText.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"

namespace engine {
namespace {

// A line's fault, turned into "file:line: what" by Parse.
struct LineError {
    std::string what;
};

// The views returned point into the caller's text, so they are good only while that text lives. A
// carriage return counts as a blank, which lets files with CRLF line ends parse like the rest.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave start at the end of the line with nothing after it; without this
        // test they would add an empty word and upset ParseLine's counts.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Rebuilds a name that was split at its spaces from the words in [from, to). The words of "3
// button My Fire down" joined from 2 to 4 give "My Fire"; a run of blanks inside a name comes back
// as one space.
std::string Join(const std::vector<std::string_view>& t, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) s += ' ';
        s += t[i];
    }
    return s;
}

// Comparing end with the end of the word refuses a number with something after it, such as "12x".
// A sign is refused too, because from_chars takes none for an unsigned type, and a number too
// large for 64 bits comes back as an error in ec.
std::uint64_t ParseFrame(std::string_view s) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v == 0)
        throw LineError{fmt::format("the frame must be a whole number from 1 up, found '{}'", s)};
    return v;
}

// Both bounds are inclusive. A minus sign does parse here, so it is the range test that turns away
// "-1" when lo is 0.
int ParseInt(std::string_view s, int lo, int hi, const char* what) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
        throw LineError{fmt::format("{} must be a whole number from {} to {}, found '{}'", what, lo, hi, s)};
    return v;
}

float ParseNumber(std::string_view s, const char* what) {
    float v = 0.0f;
    if (!ParseFloat(s, v)) throw LineError{fmt::format("{} must be a finite number, found '{}'", what, s)};
    return v;
}

bool ParseDownUp(std::string_view s) {
    if (s == "down") return true;
    if (s == "up") return false;
    throw LineError{fmt::format("expected 'down' or 'up', found '{}'", s)};
}

// Expects at least one word, and leaves the fields that the event's kind does not use at their
// InputEvent defaults. Names are copied into the event, so the result does not depend on the
// line's text.
InputEvent ParseLine(const std::vector<std::string_view>& t) {
    if (t.size() < 2) throw LineError{"expected '<frame> <event> ...'"};
    InputEvent e;
    e.frame = ParseFrame(t[0]);
    const std::string_view verb = t[1];
    const std::size_t n = t.size();
    if (verb == "key") {
        if (n != 4) throw LineError{"expected '<frame> key <Key> down|up'"};
        e.kind = InputEvent::Kind::Key;
        if (!KeyFromName(t[2], e.key)) throw LineError{fmt::format("unknown key '{}'", t[2])};
        e.down = ParseDownUp(t[3]);
    } else if (verb == "mouse") {
        if (n != 4) throw LineError{"expected '<frame> mouse <0-2> down|up'"};
        e.kind = InputEvent::Kind::MouseButton;
        // The accepted range follows kMouseButtons, 0 to 2 for three buttons, while the usage
        // message above spells the range out and has to be changed by hand along with it.
        e.id = ParseInt(t[2], 0, Input::kMouseButtons - 1, "the mouse button");
        e.down = ParseDownUp(t[3]);
    } else if (verb == "button" || verb == "vbutton") {
        if (n < 4) throw LineError{fmt::format("expected '<frame> {} <name> down|up'", verb)};
        e.kind = verb == "button" ? InputEvent::Kind::Button : InputEvent::Kind::VirtualButton;
        // The last word is the state and all those between the verb and it form the name, which is
        // how names may hold spaces. The test for four words guarantees that the name has at least
        // one. Axis events are split the same way, with the value last.
        e.name = Join(t, 2, n - 1);
        e.down = ParseDownUp(t[n - 1]);
    } else if (verb == "axis" || verb == "vaxis") {
        if (n < 4) throw LineError{fmt::format("expected '<frame> {} <name> <value>'", verb)};
        e.kind = verb == "axis" ? InputEvent::Kind::Axis : InputEvent::Kind::VirtualAxis;
        e.name = Join(t, 2, n - 1);
        e.value = ParseNumber(t[n - 1], "the axis value");
    } else if (verb == "touch") {
        if (n != 6) throw LineError{"expected '<frame> touch <id> down|move|up <x> <y>'"};
        e.kind = InputEvent::Kind::Touch;
        // Pointer ids may be anything from 0 to 1073741824, which still fits an int.
        e.id = ParseInt(t[2], 0, 1 << 30, "the pointer id");
        if (t[3] == "down") e.phase = InputEvent::Phase::Down;
        else if (t[3] == "move") e.phase = InputEvent::Phase::Move;
        else if (t[3] == "up") e.phase = InputEvent::Phase::Up;
        else throw LineError{fmt::format("expected 'down', 'move' or 'up', found '{}'", t[3])};
        e.x = ParseNumber(t[4], "x");
        e.y = ParseNumber(t[5], "y");
    } else {
        throw LineError{
            fmt::format("unknown event '{}' (expected key, button, axis, mouse, vbutton, vaxis or touch)", verb)};
    }
    return e;
}

const char* DownUp(bool down) { return down ? "down" : "up"; }

}  // namespace

// Floats are printed with fmt's plain "{}", which gives the shortest text that reads back as the
// same value, so an axis value or a touch position is not rounded by being saved.
std::string FormatInputEvent(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Key: return fmt::format("{} key {} {}", e.frame, KeyName(e.key), DownUp(e.down));
        case InputEvent::Kind::Button: return fmt::format("{} button {} {}", e.frame, e.name, DownUp(e.down));
        case InputEvent::Kind::Axis: return fmt::format("{} axis {} {}", e.frame, e.name, e.value);
        case InputEvent::Kind::MouseButton: return fmt::format("{} mouse {} {}", e.frame, e.id, DownUp(e.down));
        case InputEvent::Kind::VirtualButton: return fmt::format("{} vbutton {} {}", e.frame, e.name, DownUp(e.down));
        case InputEvent::Kind::VirtualAxis: return fmt::format("{} vaxis {} {}", e.frame, e.name, e.value);
        case InputEvent::Kind::Touch: {
            const char* phase = e.phase == InputEvent::Phase::Down   ? "down"
                                : e.phase == InputEvent::Phase::Move ? "move"
                                                                     : "up";
            return fmt::format("{} touch {} {} {} {}", e.frame, e.id, phase, e.x, e.y);
        }
    }
    // Reached only when kind holds none of the enumerators, as each case above returns.
    return {};
}

// Events gather in a local list and reach out only once the last line has parsed, which is what
// leaves out untouched on failure.
bool InputScript::Parse(const std::string& text, const std::string& file, InputScript& out, std::string& error) {
    std::vector<InputEvent> parsed;
    std::size_t start = 0;
    int lineNumber = 0;
    // The test is <= so that text with no newline at its end, or no text at all, still ends
    // cleanly: the last line sets end to the size, and start then becomes size + 1. For "a\nb"
    // start goes 0, 2, 4 and the loop stops after two lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++lineNumber;
        std::string_view line(text.data() + start, end - start);
        // The cut is made before the words are split and wherever the sign stands, so a name
        // cannot contain '#'.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto tokens = Tokens(line);
        if (!tokens.empty()) {
            try {
                parsed.push_back(ParseLine(tokens));
            } catch (const LineError& e) {
                error = fmt::format("{}:{}: {}", file, lineNumber, e.what);
                return false;
            }
        }
        start = end + 1;
    }
    // The sort must be stable: a press and a release of one key in the same frame have to stay in
    // the order they were written.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    out.events = std::move(parsed);
    return true;
}

// Parse runs only if the read succeeded, so error holds the message of whichever step failed
// first.
bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::string text;
    return ReadDataFile(path, text, error) && Parse(text, path, out, error);
}

// Keeps no position between calls, so frames may be skipped or fed again. With events at frames 1,
// 3, 3 and 7, frame 3 finds the second event and feeds two; frame 2 lands on that same event, sees
// that its frame differs and feeds nothing.
void InputScript::Apply(std::uint64_t frame, Input& input, VirtualInput& virtualInput) const {
    PointerTarget* pointers = virtualInput.Pointers();
    auto it = std::lower_bound(events.begin(), events.end(), frame,
                               [](const InputEvent& e, std::uint64_t f) { return e.frame < f; });
    for (; it != events.end() && it->frame == frame; ++it) {
        const InputEvent& e = *it;
        switch (e.kind) {
            case InputEvent::Kind::Key: input.QueueKey(e.key, e.down); break;
            case InputEvent::Kind::Button: input.QueueButton(e.name, e.down); break;
            case InputEvent::Kind::Axis: input.SetAxis(e.name, e.value); break;
            case InputEvent::Kind::MouseButton: input.QueueMouseButton(e.id, e.down); break;
            case InputEvent::Kind::VirtualButton:
                if (e.down) virtualInput.SetButtonDown(e.name);
                else virtualInput.SetButtonUp(e.name);
                break;
            case InputEvent::Kind::VirtualAxis: virtualInput.SetAxisValue(e.name, e.value); break;
            case InputEvent::Kind::Touch:
                if (!pointers) break;  // no interface to touch
                if (e.phase == InputEvent::Phase::Down) pointers->PointerDown(e.id, e.x, e.y);
                else if (e.phase == InputEvent::Phase::Move) pointers->PointerMove(e.id, e.x, e.y);
                else pointers->PointerUp(e.id, e.x, e.y);
                break;
        }
    }
}

// Adds one because events are fed ahead of the frame they belong to: while FrameNumber() is 4, the
// events marked 5 are queued.
void InputScript::ApplyNext(World& world) const { Apply(world.FrameNumber() + 1, world.Input(), world.VirtualInput()); }

// --- Recorder --------------------------------------------------------------------------------

void InputRecorder::Add(InputEvent event) { events.push_back(std::move(event)); }

namespace {
// Sets what all kinds share; each Add method below then fills in just the fields that
// FormatInputEvent prints for its kind.
InputEvent At(std::uint64_t frame, InputEvent::Kind kind) {
    InputEvent e;
    e.frame = frame;
    e.kind = kind;
    return e;
}
}  // namespace

void InputRecorder::AddKey(std::uint64_t frame, Key key, bool down) {
    InputEvent e = At(frame, InputEvent::Kind::Key);
    e.key = key;
    e.down = down;
    Add(std::move(e));
}

void InputRecorder::AddButton(std::uint64_t frame, std::string name, bool down) {
    InputEvent e = At(frame, InputEvent::Kind::Button);
    e.name = std::move(name);
    e.down = down;
    Add(std::move(e));
}

void InputRecorder::AddAxis(std::uint64_t frame, std::string name, float value) {
    InputEvent e = At(frame, InputEvent::Kind::Axis);
    e.name = std::move(name);
    e.value = value;
    Add(std::move(e));
}

void InputRecorder::AddMouseButton(std::uint64_t frame, int button, bool down) {
    InputEvent e = At(frame, InputEvent::Kind::MouseButton);
    e.id = button;
    e.down = down;
    Add(std::move(e));
}

void InputRecorder::AddVirtualButton(std::uint64_t frame, std::string name, bool down) {
    InputEvent e = At(frame, InputEvent::Kind::VirtualButton);
    e.name = std::move(name);
    e.down = down;
    Add(std::move(e));
}

void InputRecorder::AddVirtualAxis(std::uint64_t frame, std::string name, float value) {
    InputEvent e = At(frame, InputEvent::Kind::VirtualAxis);
    e.name = std::move(name);
    e.value = value;
    Add(std::move(e));
}

// The position is stored for Up as well, since a touch line has six words in each phase.
void InputRecorder::AddTouch(std::uint64_t frame, int id, InputEvent::Phase phase, float x, float y) {
    InputEvent e = At(frame, InputEvent::Kind::Touch);
    e.id = id;
    e.phase = phase;
    e.x = x;
    e.y = y;
    Add(std::move(e));
}

// Sorts pointers, which leaves the recorded list as it is and copies no names. Calls may have come
// in any frame order; the stable sort keeps the order of recording within a frame.
std::string InputRecorder::Text() const {
    std::vector<const InputEvent*> order;
    order.reserve(events.size());
    for (const InputEvent& e : events) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const InputEvent* a, const InputEvent* b) { return a->frame < b->frame; });
    // Starts with '#', so Parse skips it when the recording is loaded.
    std::string text = "# input script: <frame> <event> ... (recorded)\n";
    for (const InputEvent* e : order) text += FormatInputEvent(*e) + "\n";
    return text;
}

bool InputRecorder::Save(const std::string& path, std::string& error) const {
    return WriteFileAtomically(path, Text(), error);
}

}  // namespace engine
