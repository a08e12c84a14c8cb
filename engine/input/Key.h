#pragma once
// Keyboard keys, and the names input scripts and bindings write them with.
#include <cstdint>
#include <string_view>

namespace engine {

enum class Key : std::uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash, Backslash, Semicolon, Quote, LeftBracket, RightBracket, BackQuote,
    Count
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// The enumerator's own name ("W", "Alpha1", "UpArrow"); "None" for Key::None.
const char* KeyName(Key key);
// False when `name` is no key's name (exact, case-sensitive).
bool KeyFromName(std::string_view name, Key& out);

}  // namespace engine
