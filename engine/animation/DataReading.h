#pragma once
// Small strict readers for the animation data files; each throws DataError with the value's line.
#include <fmt/format.h>

#include <initializer_list>
#include <string>

#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace engine::animdata {

inline void Expect(bool ok, const JsonValue& at, const std::string& what) {
    if (!ok) throw DataError(at.line, what);
}
// The message is formatted only when the check fails: a clip or a controller makes thousands of
// checks that pass, and formatting each message anyway was a tenth of a first arena load.
template <class A, class... Args>
void Expect(bool ok, const JsonValue& at, fmt::format_string<const A&, const Args&...> what, const A& a,
            const Args&... args) {
    if (!ok) throw DataError(at.line, fmt::format(what, a, args...));
}

// Refuses members outside `known`, so a misspelt key is an error and not a silent default.
inline void CheckMembers(const JsonValue& object, const char* what, std::initializer_list<const char*> known) {
    Expect(object.IsObject(), object, "{} must be an object, found {}", what, ToString(object.kind));
    for (const auto& [key, value] : object.members) {
        bool found = false;
        for (const char* k : known) found = found || key == k;
        if (found) continue;
        std::string list;
        for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        Expect(false, value, "{} has no member \"{}\" (expected {})", what, key, list);
    }
}

inline const JsonValue& Required(const JsonValue& object, const char* key, const char* what) {
    const JsonValue* v = object.Find(key);
    if (!v) throw DataError(object.line, fmt::format("{} needs \"{}\"", what, key));
    return *v;
}

inline std::string String(const JsonValue& v, const char* what) {
    Expect(v.IsString() && !v.string.empty(), v, "{} must be a non-empty string", what);
    return v.string;
}

inline float Number(const JsonValue& v, const char* what) {
    Expect(v.IsNumber(), v, "{} must be a number, found {}", what, ToString(v.kind));
    float out = 0.0f;
    if (!ToFinite(v, out)) Expect(false, v, "{} {} is outside the range of a float", what, NumberText(v));
    return out;
}

inline int Int(const JsonValue& v, const char* what) {
    Expect(v.IsNumber() && v.integer, v, "{} must be a whole number", what);
    int out = 0;
    if (!ToInteger(v, out)) Expect(false, v, "{} {} is outside the range of an int", what, NumberText(v));
    return out;
}

inline bool Bool(const JsonValue& v, const char* what) {
    Expect(v.IsBool(), v, "{} must be true or false, found {}", what, ToString(v.kind));
    return v.boolean;
}

inline float NumberOr(const JsonValue& object, const char* key, float fallback, const char* what) {
    const JsonValue* v = object.Find(key);
    return v ? Number(*v, what) : fallback;
}

inline bool BoolOr(const JsonValue& object, const char* key, bool fallback, const char* what) {
    const JsonValue* v = object.Find(key);
    return v ? Bool(*v, what) : fallback;
}

inline const JsonValue& Array(const JsonValue& v, const char* what) {
    Expect(v.IsArray(), v, "{} must be an array, found {}", what, ToString(v.kind));
    return v;
}

}  // namespace engine::animdata
