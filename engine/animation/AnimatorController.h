#pragma once
// A state machine asset: parameters, layers of states with clips, and the transitions between them.
//
// Loaded from assets/animators/NAME.json (kind "animator controller"). Every name inside is
// resolved at load, so an Animator works with indices only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/data/Json.h"

namespace engine {

class AnimationSystem;
class AssetDatabase;

enum class ParameterType { Bool, Trigger, Float, Int };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
const char* ToString(ParameterType type);  // as written in controller files

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;  // bool and trigger
};

struct TransitionCondition {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;  // state index in the layer, or kAnyState
    int to = 0;
    std::vector<TransitionCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the source state
    float duration = 0.0f;  // fade, seconds
    // Any-state only: whether it may restart the state it leads to. Off by default, so a
    // condition that stays true (a bool, a trigger set every frame) enters the state once.
    bool canTransitionToSelf = false;
    int line = 0;
};

struct StateHookSpec {
    std::string type;
    JsonValue settings;  // the object written in the file, or empty for a bare name
};

struct AnimatorState {
    static constexpr float kEmptyLength = 1.0f;  // seconds, so exit times work on empty states
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // null: an empty state that poses nothing
    float speed = 1.0f;
    bool loop = false;  // the clip's flag unless the state overrides it
    std::vector<StateHookSpec> behaviours;
    std::vector<int> transitions;  // indices into the layer's transitions, in file order
    float Length() const { return clip ? clip->length : kEmptyLength; }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;  // the first layer always counts as fully weighted
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyState;  // indices of the any-state transitions, evaluated first
    int FindState(std::string_view stateName) const;
};

class AnimatorController {
public:
    explicit AnimatorController(std::string name) : name(std::move(name)) {}
    const std::string& Name() const { return name; }

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view parameterName) const;
    // The layer holding the state, or -1.
    int FindLayerOf(std::string_view stateName) const;

private:
    std::string name;
};

struct ControllerLoadResult {
    std::shared_ptr<AnimatorController> controller;
    std::string error;  // "file:line: what"
};
// Clips are looked up in `assets`; hook types must be registered on `animation`.
ControllerLoadResult LoadController(const std::string& name, const std::string& file, const JsonValue& document,
                                    AssetDatabase& assets, AnimationSystem& animation);

}  // namespace engine
