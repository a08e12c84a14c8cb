/*
 * Translates keys to their script names and back through one table, in which a key's number is its
 * position: Key::B is 2 and kNames[2] is "B".
 */
#include "engine/input/Key.h"

namespace engine {
namespace {

// In enumerator order; a static_assert below keeps the two in step.
constexpr const char* kNames[] = {
    "None",       "A",        "B",      "C",         "D",         "E",          "F",           "G",
    "H",          "I",        "J",      "K",         "L",         "M",          "N",           "O",
    "P",          "Q",        "R",      "S",         "T",         "U",          "V",           "W",
    "X",          "Y",        "Z",      "Alpha0",    "Alpha1",    "Alpha2",     "Alpha3",      "Alpha4",
    "Alpha5",     "Alpha6",   "Alpha7", "Alpha8",    "Alpha9",    "UpArrow",    "DownArrow",   "LeftArrow",
    "RightArrow", "Space",    "Return", "Escape",    "Tab",       "Backspace",  "Delete",      "Insert",
    "Home",       "End",      "PageUp", "PageDown",  "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt",    "RightAlt", "F1",     "F2",        "F3",        "F4",         "F5",          "F6",
    "F7",         "F8",       "F9",     "F10",       "F11",       "F12",        "Minus",       "Equals",
    "Comma",      "Period",   "Slash",  "Backslash", "Semicolon", "Quote",      "LeftBracket", "RightBracket",
    "BackQuote",
};
// Compares the counts only, so a new key needs its name at the same position in the table as in
// the enum.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kKeyCount, "one name per key");

}  // namespace

// A value outside the table, Key::Count included, reads as "None" instead of indexing past the
// end.
const char* KeyName(Key key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCount ? kNames[i] : "None";
}

// Starts at 1, so the text "None" is refused as a key name. When nothing matches, out keeps its
// old value.
bool KeyFromName(std::string_view name, Key& out) {
    for (int i = 1; i < kKeyCount; ++i)
        if (name == kNames[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
}

}  // namespace engine
