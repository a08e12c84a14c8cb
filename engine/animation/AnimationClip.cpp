/*
 * Reads animation clips from parsed JSON and samples their keys at a given time. LoadClip takes
 * the length first, since key and event times are checked against it, then reads curves and events
 * and sorts the events. The readers report bad data by throwing, and LoadClip turns that into an
 * error message. Sampling relies on what loading enforces: key lists that are not empty and run in
 * ascending time.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/DataReading.h"

namespace engine {
namespace {

using namespace animdata;

// Index of the last key at or before `time`; -1 before the first.
template <class Key>
int KeyBefore(const std::vector<Key>& keys, float time) {
    // upper_bound finds the first key later than `time`, and the one before it is wanted. With
    // keys at 0, 1 and 2 s, time 1 finds index 2 and gives 1, so a key counts from its exact time.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    return static_cast<int>(it - keys.begin()) - 1;
}

// Times outside the keys hold the first or last value. `keys` must not be empty, as front() and
// back() are read without a check.
template <class Key, class Lerp>
decltype(Key::value) Interpolate(const std::vector<Key>& keys, float time, Lerp lerp) {
    const int i = KeyBefore(keys, time);
    if (i < 0) return keys.front().value;
    if (i + 1 >= static_cast<int>(keys.size())) return keys.back().value;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const float span = b.time - a.time;
    // The fraction runs from 0 at `a` towards 1 at `b`: between keys at 1 s and 3 s, time 1.5
    // gives 0.25.
    return span > 0.0f ? lerp(a.value, b.value, (time - a.time) / span) : b.value;
}

// Returns at least one key, with times inside the clip; `read` converts each value, so one routine
// serves vectors, rotations and flags.
template <class Key, class ReadValue>
std::vector<Key> ReadKeys(const JsonValue& list, float length, const char* what, ReadValue read) {
    Array(list, what);
    Expect(!list.items.empty(), list, "{} needs at least one key", what);
    std::vector<Key> keys;
    for (const JsonValue& k : list.items) {
        CheckMembers(k, "a key", {"time", "value"});
        Key key;
        const JsonValue& t = Required(k, "time", "a key");
        key.time = Number(t, "a key's time");
        Expect(key.time >= 0.0f && key.time <= length, t, "key time {} is outside the clip (0 to {} s)", key.time,
               length);
        // Strictly ascending: two keys at the same time are refused too. The binary search in
        // KeyBefore depends on this order.
        Expect(keys.empty() || key.time > keys.back().time, t, "keys must be in ascending time");
        key.value = read(Required(k, "value", "a key"));
        keys.push_back(key);
    }
    return keys;
}

Vec3 ReadVec3(const JsonValue& v) {
    Expect(v.IsArray() && v.items.size() == 3, v, "expected an array of 3 numbers");
    Vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = Number(v.items[i], "a vector component");
    return out;
}

ClipEvent ReadEvent(const JsonValue& e, float length) {
    CheckMembers(e, "an event", {"time", "function", "int", "float", "string"});
    ClipEvent event;
    const JsonValue& t = Required(e, "time", "an event");
    event.time = Number(t, "an event's time");
    Expect(event.time >= 0.0f && event.time <= length, t, "event time {} is outside the clip (0 to {} s)", event.time,
           length);
    event.function = String(Required(e, "function", "an event"), "an event's function");
    // `arg` holds a single value, so a second argument would overwrite the first. Counting them
    // lets the check below reject an event with both "int" and "float" instead of silently keeping
    // the float.
    int args = 0;
    if (const JsonValue* v = e.Find("int")) {
        event.arg = Int(*v, "an event's int");
        ++args;
    }
    if (const JsonValue* v = e.Find("float")) {
        event.arg = Number(*v, "an event's float");
        ++args;
    }
    if (const JsonValue* v = e.Find("string")) {
        Expect(v->IsString(), *v, "an event's string must be a string");
        event.arg = v->string;
        ++args;
    }
    Expect(args <= 1, e, "an event takes at most one argument (int, float or string)");
    return event;
}

}  // namespace

// The sort is stable, so events at the same time keep the order in which they were listed.
void AnimationClip::SortEvents() {
    std::stable_sort(events.begin(), events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
}

Vec3 SampleKeys(const std::vector<Vec3Key>& keys, float time) {
    return Interpolate(keys, time, [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; });
}

Quat SampleKeys(const std::vector<QuatKey>& keys, float time) {
    return Interpolate(keys, time, [](const Quat& a, const Quat& b, float t) { return math::Slerp(a, b, t); });
}

// Flags do not blend: each key's value holds until the next key. Before the first key KeyBefore
// gives -1, which is raised to 0 so that the first value applies. As with the other overloads,
// `keys` must not be empty.
bool SampleKeys(const std::vector<BoolKey>& keys, float time) {
    const int i = KeyBefore(keys, time);
    return keys[std::max(i, 0)].value;
}

// Either `clip` or `error` is set in the result. The clip is handed over only after everything has
// been read, so a failure never yields a half-filled one.
ClipLoadResult LoadClip(const std::string& name, const std::string& file, const JsonValue& document) {
    ClipLoadResult result;
    try {
        CheckMembers(document, "a clip file", {"length", "loop", "curves", "events"});
        auto clip = std::make_shared<AnimationClip>(name);
        const JsonValue& len = Required(document, "length", "a clip file");
        clip->length = Number(len, "length");
        // Animation divides by the length to count passes of a looping clip, so zero must not get
        // through.
        Expect(clip->length > 0.0f && std::isfinite(clip->length), len, "length must be a positive number of seconds");
        clip->loop = BoolOr(document, "loop", false, "loop");
        if (const JsonValue* curves = document.Find("curves")) {
            for (const JsonValue& c : Array(*curves, "curves").items) {
                CheckMembers(c, "a curve", {"path", "localPosition", "localRotation", "localScale", "active"});
                ClipCurve curve;
                const JsonValue& path = Required(c, "path", "a curve");
                Expect(path.IsString(), path, "a curve's path must be a string (\"\" for the object itself)");
                curve.path = path.string;
                // Each path may appear once, so all the keys for one object have to sit in a
                // single entry.
                for (const ClipCurve& other : clip->curves)
                    Expect(other.path != curve.path, path, "path \"{}\" has two curve entries", curve.path);
                const float length = clip->length;
                if (const JsonValue* v = c.Find("localPosition"))
                    curve.localPosition = ReadKeys<Vec3Key>(*v, length, "localPosition", ReadVec3);
                // The file gives rotations as three Euler angles; they become quaternions here,
                // once, so that sampling can use Slerp directly.
                if (const JsonValue* v = c.Find("localRotation"))
                    curve.localRotation = ReadKeys<QuatKey>(
                        *v, length, "localRotation", [](const JsonValue& x) { return math::Euler(ReadVec3(x)); });
                if (const JsonValue* v = c.Find("localScale"))
                    curve.localScale = ReadKeys<Vec3Key>(*v, length, "localScale", ReadVec3);
                if (const JsonValue* v = c.Find("active"))
                    curve.active = ReadKeys<BoolKey>(*v, length, "active",
                                                     [](const JsonValue& x) { return Bool(x, "an active key"); });
                // A property left out keeps an empty key list, meaning the curve has no keys for
                // it. A curve where all four are empty would do nothing and is refused.
                Expect(!curve.localPosition.empty() || !curve.localRotation.empty() || !curve.localScale.empty() ||
                           !curve.active.empty(),
                       c, "a curve needs localPosition, localRotation, localScale or active keys");
                clip->curves.push_back(std::move(curve));
            }
        }
        if (const JsonValue* events = document.Find("events"))
            for (const JsonValue& e : Array(*events, "events").items)
                clip->events.push_back(ReadEvent(e, clip->length));
        // The file may list events in any order, unlike keys, which must already be ascending.
        clip->SortEvents();
        result.clip = std::move(clip);
    } catch (const DataError& e) {
        // Gives the file, the line of the offending value and the reason, so the data can be
        // corrected from the message alone.
        result.error = fmt::format("{}:{}: {}", file, e.line, e.what());
    }
    return result;
}

}  // namespace engine
