/*
 * Builds an AnimatorController from a parsed JSON document and refuses the document at the first
 * thing that does not check out. LoadController reads the parameters first, then the layers;
 * within a layer the states come before the default state and the transitions. That order matters,
 * because each reader turns names into indices by searching what earlier steps have already
 * stored. The readers report trouble by throwing DataError, which LoadController turns into the
 * error text of its result, so a half-built controller is not handed out.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/DataReading.h"
#include "engine/assets/AssetDatabase.h"

namespace engine {
namespace {

using namespace animdata;

// Written as a transition's "from", this stands for AnimatorTransition::kAnyState. ReadState
// refuses it as a state name, so the two meanings cannot clash.
constexpr const char* kAnyStateName = "Any State";

// The match is exact and case-sensitive: "bool" is accepted, "Bool" is an error. The spellings
// must agree with ToString(ParameterType), which error messages use.
ParameterType ReadParameterType(const JsonValue& v) {
    const std::string s = String(v, "a parameter's type");
    if (s == "bool") return ParameterType::Bool;
    if (s == "trigger") return ParameterType::Trigger;
    if (s == "float") return ParameterType::Float;
    if (s == "int") return ParameterType::Int;
    throw DataError(v.line, fmt::format("unknown parameter type \"{}\" (expected bool, trigger, float or int)", s));
}

// A new mode needs a row here and a case in ModeFits, which refuses modes it does not list.
ConditionMode ReadMode(const JsonValue& v) {
    static const std::pair<const char*, ConditionMode> kModes[] = {
        {"If", ConditionMode::If},     {"IfNot", ConditionMode::IfNot},   {"Greater", ConditionMode::Greater},
        {"Less", ConditionMode::Less}, {"Equals", ConditionMode::Equals}, {"NotEqual", ConditionMode::NotEqual}};
    const std::string s = String(v, "a condition's mode");
    for (const auto& [name, mode] : kModes)
        if (s == name) return mode;
    throw DataError(
        v.line,
        fmt::format("unknown condition mode \"{}\" (expected If, IfNot, Greater, Less, Equals or NotEqual)", s));
}

// Equals and NotEqual are for int only, so a float parameter can be tested with Greater or Less
// but not for an exact value.
bool ModeFits(ConditionMode mode, ParameterType type) {
    switch (mode) {
        case ConditionMode::If:
        case ConditionMode::IfNot: return type == ParameterType::Bool || type == ParameterType::Trigger;
        case ConditionMode::Greater:
        case ConditionMode::Less: return type == ParameterType::Float || type == ParameterType::Int;
        case ConditionMode::Equals:
        case ConditionMode::NotEqual: return type == ParameterType::Int;
    }
    return false;
}

// The controller passed in holds the parameters read so far, since LoadController appends each one
// as it returns. Of two parameters with the same name, the second is therefore the one reported.
AnimatorParameter ReadParameter(const JsonValue& p, const AnimatorController& controller) {
    CheckMembers(p, "a parameter", {"name", "type", "default"});
    AnimatorParameter param;
    const JsonValue& name = Required(p, "name", "a parameter");
    param.name = String(name, "a parameter's name");
    Expect(controller.FindParameter(param.name) < 0, name, "parameter \"{}\" is declared twice", param.name);
    param.type = ReadParameterType(Required(p, "type", "a parameter"));
    // The type has to be known by now, because it picks both the reader and the field. A default
    // of the wrong kind, such as 1 for a bool, is an error; without a default the field keeps its
    // false or zero.
    if (const JsonValue* d = p.Find("default")) {
        switch (param.type) {
            case ParameterType::Bool:
            case ParameterType::Trigger: param.defaultBool = Bool(*d, "a bool or trigger default"); break;
            case ParameterType::Float: param.defaultFloat = Number(*d, "a float default"); break;
            case ParameterType::Int: param.defaultInt = Int(*d, "an int default"); break;
        }
    }
    return param;
}

// Usable only once all of the layer's states are stored. An unknown name throws with the line of
// the reference, not of the layer.
int StateIndex(const AnimatorLayer& layer, const JsonValue& v, const char* what) {
    const std::string name = String(v, what);
    const int index = layer.FindState(name);
    Expect(index >= 0, v, "no state \"{}\" in layer \"{}\"", name, layer.name);
    return index;
}

AnimatorState ReadState(const JsonValue& s, const AnimatorLayer& layer, AssetDatabase& assets,
                        AnimationSystem& animation) {
    CheckMembers(s, "a state", {"name", "clip", "speed", "loop", "behaviours"});
    AnimatorState state;
    const JsonValue& name = Required(s, "name", "a state");
    state.name = String(name, "a state's name");
    Expect(state.name != kAnyStateName, name, "\"Any State\" is reserved for any-state transitions");
    // Names need to be unique within one layer only. Two layers may both have an "Idle" state, in
    // which case FindLayerOf returns the lower layer.
    Expect(layer.FindState(state.name) < 0, name, "state \"{}\" is declared twice in layer \"{}\"", state.name,
           layer.name);
    // A missing clip and an explicit null both give an empty state, whose Length() is
    // kEmptyLength. A name that cannot be found is an error instead, so a typo does not turn into
    // an empty state.
    if (const JsonValue* clip = s.Find("clip"); clip && !clip->IsNull()) {
        const std::string clipName = String(*clip, "a state's clip (a clip name or null)");
        std::string error;
        state.clip = assets.Find<AnimationClip>(clipName, &error);
        Expect(state.clip != nullptr, *clip, "state \"{}\": {}", state.name, error);
    }
    state.speed = NumberOr(s, "speed", 1.0f, "a state's speed");
    // Must follow the clip lookup, since the clip's own flag is the fallback. An empty state
    // without "loop" does not loop.
    state.loop = BoolOr(s, "loop", state.clip && state.clip->loop, "a state's loop");
    if (const JsonValue* hooks = s.Find("behaviours")) {
        for (const JsonValue& h : Array(*hooks, "behaviours").items) {
            StateHookSpec entry;
            // An object is kept whole as the settings, "type" included. A bare name leaves the
            // settings empty except for the line, so the entry still knows where it was written.
            if (h.IsObject()) {
                entry.type = String(Required(h, "type", "a state behaviour"), "a state behaviour's type");
                entry.settings = h;
            } else {
                entry.type = String(h, "a state behaviour (a type name or an object with \"type\")");
                entry.settings.line = h.line;
            }
            Expect(animation.HasStateBehaviour(entry.type), h,
                   "state \"{}\": no state behaviour type \"{}\" is registered", state.name, entry.type);
            // The call has to come before the move below, which takes the contents out of entry.
            animation.CreateStateBehaviour(entry);  // settings are checked now, not when an Animator wakes
            state.behaviours.push_back(std::move(entry));
        }
    }
    return state;
}

// Needs the controller's full parameter list, because the condition stores an index into it and
// the parameter's type decides which modes are allowed.
TransitionCondition ReadCondition(const JsonValue& c, const AnimatorController& controller) {
    CheckMembers(c, "a condition", {"parameter", "mode", "threshold"});
    TransitionCondition condition;
    const JsonValue& p = Required(c, "parameter", "a condition");
    const std::string name = String(p, "a condition's parameter");
    condition.parameter = controller.FindParameter(name);
    Expect(condition.parameter >= 0, p, "no parameter \"{}\"", name);
    const ParameterType type = controller.parameters[condition.parameter].type;
    const JsonValue* mode = c.Find("mode");
    // Leaving the mode out keeps the default, If, which only makes sense for a bool or trigger.
    // For a float or int it is an error.
    if (mode) condition.mode = ReadMode(*mode);
    else
        Expect(type == ParameterType::Bool || type == ParameterType::Trigger, c,
               "a condition on {} parameter \"{}\" needs a mode", ToString(type), name);
    Expect(ModeFits(condition.mode, type), mode ? *mode : c, "mode does not fit {} parameter \"{}\"", ToString(type),
           name);
    // The next two checks make the threshold match the mode in both directions: Greater without a
    // threshold fails, and so does If with one.
    const bool needsThreshold = condition.mode != ConditionMode::If && condition.mode != ConditionMode::IfNot;
    const JsonValue* threshold = c.Find("threshold");
    Expect(!threshold || needsThreshold, threshold ? *threshold : c, "If and IfNot take no threshold");
    Expect(threshold || !needsThreshold, c, "this condition needs a threshold");
    if (threshold) condition.threshold = Number(*threshold, "a threshold");
    return condition;
}

// Runs after all states of the layer are stored, so a transition may lead to a state written later
// in the file than its source.
AnimatorTransition ReadTransition(const JsonValue& t, const AnimatorLayer& layer,
                                  const AnimatorController& controller) {
    CheckMembers(t, "a transition",
                 {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"});
    AnimatorTransition transition;
    transition.line = t.line;
    const JsonValue& from = Required(t, "from", "a transition");
    // The reserved name is tested first because StateIndex would throw on it. For the same reason
    // "Any State" cannot be used as "to".
    transition.from = String(from, "a transition's from") == kAnyStateName
                          ? AnimatorTransition::kAnyState
                          : StateIndex(layer, from, "a transition's from");
    transition.to = StateIndex(layer, Required(t, "to", "a transition"), "a transition's to");
    if (const JsonValue* conditions = t.Find("conditions"))
        for (const JsonValue& c : Array(*conditions, "conditions").items)
            transition.conditions.push_back(ReadCondition(c, controller));
    transition.hasExitTime = BoolOr(t, "hasExitTime", false, "hasExitTime");
    // With hasExitTime set and no exitTime, the default of 1 stands, which is one full length of
    // the source state. Values above 1 are accepted; 2.5 means two and a half lengths.
    if (const JsonValue* e = t.Find("exitTime")) {
        Expect(transition.hasExitTime, *e, "exitTime is set but hasExitTime is not");
        transition.exitTime = Number(*e, "exitTime");
        Expect(transition.exitTime >= 0.0f, *e, "exitTime must not be negative");
    }
    // Looked up separately only to give the error the line of the value. When it is absent, the
    // fallback of 0 passes the check.
    const JsonValue* duration = t.Find("duration");
    transition.duration = NumberOr(t, "duration", 0.0f, "duration");
    Expect(transition.duration >= 0.0f, duration ? *duration : t, "duration must not be negative");
    const bool fromAny = transition.from == AnimatorTransition::kAnyState;
    // Even an explicit false is refused on a transition that has a source state.
    if (const JsonValue* self = t.Find("canTransitionToSelf")) {
        Expect(fromAny, *self, "canTransitionToSelf applies to any-state transitions only");
        transition.canTransitionToSelf = Bool(*self, "canTransitionToSelf");
    }
    // Together with the next check, this means an any-state transition must have at least one
    // condition.
    Expect(!(fromAny && transition.hasExitTime), t,
           "an any-state transition has no source state to take an exit time from");
    // Without either, the transition would fire on every frame.
    Expect(transition.hasExitTime || !transition.conditions.empty(), t,
           "a transition needs conditions or an exit time");
    return transition;
}

// The controller holds only the layers before this one, which is what the duplicate name check
// compares against.
AnimatorLayer ReadLayer(const JsonValue& l, const AnimatorController& controller, AssetDatabase& assets,
                        AnimationSystem& animation) {
    CheckMembers(l, "a layer", {"name", "weight", "defaultState", "states", "transitions"});
    AnimatorLayer layer;
    const JsonValue& name = Required(l, "name", "a layer");
    layer.name = String(name, "a layer's name");
    for (const AnimatorLayer& other : controller.layers)
        Expect(other.name != layer.name, name, "layer \"{}\" is declared twice", layer.name);
    layer.weight = NumberOr(l, "weight", 1.0f, "a layer's weight");
    const JsonValue& states = Array(Required(l, "states", "a layer"), "states");
    // At least one state must exist because defaultState starts at 0 and has to be a valid index.
    Expect(!states.items.empty(), states, "layer \"{}\" has no states", layer.name);
    // ReadState sees the layer with the states stored so far, which is how it finds duplicates.
    for (const JsonValue& s : states.items) layer.states.push_back(ReadState(s, layer, assets, animation));
    // Without the key the first state in the file is the default.
    if (const JsonValue* d = l.Find("defaultState")) layer.defaultState = StateIndex(layer, *d, "defaultState");
    if (const JsonValue* transitions = l.Find("transitions")) {
        for (const JsonValue& t : Array(*transitions, "transitions").items) {
            AnimatorTransition transition = ReadTransition(t, layer, controller);
            // The size before the append is the index this transition will get: with two stored,
            // the third gets 2. It goes either into anyState or into its source state's list, so
            // both kinds of list keep file order.
            const int index = static_cast<int>(layer.transitions.size());
            if (transition.from == AnimatorTransition::kAnyState) layer.anyState.push_back(index);
            else layer.states[transition.from].transitions.push_back(index);
            layer.transitions.push_back(std::move(transition));
        }
    }
    return layer;
}

}  // namespace

const char* ToString(ParameterType type) {
    switch (type) {
        case ParameterType::Bool: return "bool";
        case ParameterType::Trigger: return "trigger";
        case ParameterType::Float: return "float";
        case ParameterType::Int: return "int";
    }
    return "?";
}

// Names are compared exactly. The loader keeps them unique within a layer, so the first match is
// the only one there.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Returns -1 for an unknown name, which ReadParameter takes as free to use and ReadCondition as an
// error.
int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

// Searches from the first layer up, so the lowest layer wins when several have a state of that
// name.
int AnimatorController::FindLayerOf(std::string_view stateName) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].FindState(stateName) >= 0) return static_cast<int>(i);
    return -1;
}

// The name goes to the controller, while the file is used only in the error text.
ControllerLoadResult LoadController(const std::string& name, const std::string& file, const JsonValue& document,
                                    AssetDatabase& assets, AnimationSystem& animation) {
    ControllerLoadResult result;
    try {
        CheckMembers(document, "a controller file", {"parameters", "layers"});
        auto controller = std::make_shared<AnimatorController>(name);
        // Parameters are optional, but they must be read before the layers, whose conditions look
        // them up.
        if (const JsonValue* parameters = document.Find("parameters"))
            for (const JsonValue& p : Array(*parameters, "parameters").items)
                controller->parameters.push_back(ReadParameter(p, *controller));
        const JsonValue& layers = Array(Required(document, "layers", "a controller file"), "layers");
        Expect(!layers.items.empty(), layers, "a controller needs at least one layer");
        for (const JsonValue& l : layers.items)
            controller->layers.push_back(ReadLayer(l, *controller, assets, animation));
        // Set only after everything has been read, so the pointer stays null when a reader throws.
        result.controller = std::move(controller);
    } catch (const DataError& e) {
        result.error = fmt::format("{}:{}: {}", file, e.line, e.what());
    }
    return result;
}

}  // namespace engine
