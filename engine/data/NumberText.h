#pragma once
// Decimal numbers read from text the same way on every toolchain: the web build's C++ library has
// no floating-point std::from_chars, and strtof alone would also take spaces, a '+', hex, "inf"
// and the locale's decimal mark.
#include <string_view>

namespace engine {

// A decimal number (optional '-', digits with an optional '.', an optional exponent) spanning the
// whole of `text`, rounded to the nearest float. False for anything else and for values past
// the float range; `value` is then unchanged.
bool ParseFloat(std::string_view text, float& value);

}  // namespace engine
