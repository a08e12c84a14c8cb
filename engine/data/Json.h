#pragma once
// A JSON document that remembers the line of every value, for load errors that point at the line.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Deepest nesting of arrays and objects a document may have. Values are built, copied and freed
// recursively, so a deeper one would run the stack out; real scenes nest a few dozen levels.
constexpr int kMaxJsonDepth = 512;

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    int line = 0;  // 1-based line where the value begins
    bool boolean = false;
    double number = 0.0;
    bool integer = false;  // written without fraction or exponent
    // An integer's exact value (`number` rounds past 2^53), when it fits 64 bits: `exact` is
    // false for one that does not, which no field can hold. Read it through ToInteger.
    bool exact = false;
    bool negative = false;
    std::uint64_t magnitude = 0;
    std::string string;
    std::vector<JsonValue> items;     // Array
    std::vector<JsonMember> members;  // Object, in file order

    bool IsNull() const { return kind == Kind::Null; }
    bool IsObject() const { return kind == Kind::Object; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsString() const { return kind == Kind::String; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsBool() const { return kind == Kind::Bool; }
    // The member named `key`, or null.
    const JsonValue* Find(const std::string& key) const;
};

// A key and its value; `first`/`second` as in a map entry. (A struct rather than std::pair, which
// some compilers refuse to instantiate inside the still-incomplete JsonValue.)
struct JsonMember {
    std::string first;
    JsonValue second;
};

const char* ToString(JsonValue::Kind kind);

// The number as an integer of type T; false unless it is written as an integer within T's range.
template <class T>
bool ToInteger(const JsonValue& v, T& out) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint64_t));
    if (!v.IsNumber() || !v.integer || !v.exact) return false;
    if (!v.negative) {
        if (v.magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v.magnitude);
        return true;
    }
    if constexpr (std::is_unsigned_v<T>) {
        return false;
    } else {
        // |min| computed without overflow: -(min + 1) + 1.
        const auto limit = static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
        if (v.magnitude > limit) return false;
        out = static_cast<T>(-static_cast<std::int64_t>(v.magnitude - 1) - 1);
        return true;
    }
}

// The number as floating type T; false unless it is finite once converted (1e39 is no float).
template <class T>
bool ToFinite(const JsonValue& v, T& out) {
    static_assert(std::is_floating_point_v<T>);
    // Compared before converting: a double beyond T's range does not convert to infinity reliably.
    if (!v.IsNumber() || !std::isfinite(v.number) || std::abs(v.number) > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(v.number);
    return true;
}

// The number as written, for messages (exact for integers within 64 bits).
std::string NumberText(const JsonValue& v);

struct JsonParseResult {
    bool ok = false;
    JsonValue value;
    std::string error;  // what is wrong, without the place
    int errorLine = 0;
};

JsonParseResult ParseJson(const std::string& text);

}  // namespace engine
