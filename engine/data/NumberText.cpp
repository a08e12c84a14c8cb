#include "engine/data/NumberText.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar std::from_chars takes in its general format, so both read the same texts.
bool IsDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

}  // namespace

bool ParseFloat(std::string_view text, float& value) {
    if (!IsDecimal(text)) return false;
    std::string copy(text);
    // strtof reads the C locale's decimal mark; a library that set another would break '.'.
    const char* mark = std::localeconv()->decimal_point;
    if (mark && mark[0] != '.' && mark[0] != '\0')
        for (char& c : copy)
            if (c == '.') c = mark[0];
    char* end = nullptr;
    const float parsed = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

}  // namespace engine
