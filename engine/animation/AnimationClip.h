#pragma once
// A named clip: keyed local poses of an object and its descendants, and timed events.
//
// Loaded from assets/clips/NAME.json or built in code and added to the AssetDatabase by name.
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/data/Json.h"
#include "engine/math/Math.h"

namespace engine {

struct Vec3Key {
    float time = 0.0f;  // seconds from the clip's start
    Vec3 value{0.0f};
};
struct QuatKey {
    float time = 0.0f;
    Quat value = math::kIdentity;  // written as euler degrees, interpolated as a rotation
};
struct BoolKey {
    float time = 0.0f;
    bool value = true;
};

// The curves of one transform: "" is the animated object itself, "Body/LeftArm" a descendant.
struct ClipCurve {
    std::string path;
    std::vector<Vec3Key> localPosition;  // keys in ascending time
    std::vector<QuatKey> localRotation;
    std::vector<Vec3Key> localScale;
    std::vector<BoolKey> active;  // steps: each key holds until the next
};

// Calls `function` on the animated object's behaviours when playback passes `time`.
struct ClipEvent {
    float time = 0.0f;
    std::string function;
    OperationArg arg;
};

class AnimationClip {
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : name(std::move(name)) {}

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    float length = 1.0f;  // seconds; > 0
    bool loop = false;
    std::vector<ClipCurve> curves;
    std::vector<ClipEvent> events;  // ascending time

    // Puts events in time order; code that builds a clip calls it once after filling `events`.
    void SortEvents();

private:
    std::string name;
};

// Values of a curve at `time` (seconds within the clip); the first or last key outside the keys.
Vec3 SampleKeys(const std::vector<Vec3Key>& keys, float time);
Quat SampleKeys(const std::vector<QuatKey>& keys, float time);
bool SampleKeys(const std::vector<BoolKey>& keys, float time);

struct ClipLoadResult {
    std::shared_ptr<AnimationClip> clip;
    std::string error;  // "file:line: what"
};
// Strict: unknown members, unordered keys or times outside the clip are errors.
ClipLoadResult LoadClip(const std::string& name, const std::string& file, const JsonValue& document);

}  // namespace engine
