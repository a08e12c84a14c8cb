/*
 * Plays a controller's states, layer by layer, and turns them into one pose per step. Bind builds
 * the runtime from the controller: parameter values, clip bindings, hook instances and the default
 * states. Most public calls go through EnsureBound first, so a newly assigned controller takes
 * effect on the next call outside a step. Step advances the playbacks, evaluates transitions,
 * fires clip events, runs enter and exit hooks, and then mixes and applies the pose. State changes
 * made through Enter take effect immediately, but their hook calls wait in pendingHooks until
 * RunHooks.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// GetCurrentStateName returns a reference, so its empty answer needs a string that outlives the
// call.
const std::string kNoState;

}  // namespace

// Built once, on the first call. "Play" maps to PlayState because an operation called from data
// passes just the state name.
const TypeInfo& Animator::Reflect() {
    static const auto info = TypeInfo::For<Animator>("Animator")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("controller", &Animator::controller)
                                 .Field("speed", &Animator::speed)
                                 .Operation("SetTrigger", &Animator::SetTrigger)
                                 .Operation("ResetTrigger", &Animator::ResetTrigger)
                                 .Operation("Play", &Animator::PlayState)
                                 .Operation("Rebind", &Animator::Rebind);
    return info;
}

// Binding here queues the enter hooks of the default states; they run in the first step.
void Animator::Awake() { EnsureBound(); }
void Animator::OnEnable() { World().Animation().Add(*this); }
void Animator::OnDisable() { World().Animation().Remove(*this); }  // state is kept for when it comes back

// --- Binding -------------------------------------------------------------------------------

bool Animator::EnsureBound() {
    // Not inside the step: hooks and events run from the runtime that a rebind would replace.
    if (controller != bound && !stepping && !IsDestroyed()) Bind();
    // True also while a new controller waits for the step to end: callers then go on working with
    // the old runtime, which is still whole.
    return bound != nullptr;
}

// Clearing `bound` makes it differ from the controller, which is what triggers Bind. A call made
// from a hook or event during the step is ignored, not put off.
void Animator::Rebind() {
    if (stepping) return;
    bound = nullptr;
    EnsureBound();
}

// Starts from nothing: parameter values, playing states and queued calls of the previous runtime
// are discarded. With a null controller it stops there, leaving no layers.
void Animator::Bind() {
    bound = controller;
    mixer.Clear();
    layers.clear();
    values.clear();
    pendingEvents.clear();
    pendingHooks.clear();
    warnedEvents.clear();
    if (!bound) return;
    // Values are kept in the order of the controller's parameters, so one index serves both lists.
    for (const AnimatorParameter& p : bound->parameters)
        values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    Transform& root = GetTransform();
    AnimationSystem& animation = World().Animation();
    layers.resize(bound->layers.size());
    for (std::size_t l = 0; l < bound->layers.size(); ++l) {
        const AnimatorLayer& data = bound->layers[l];
        LayerRuntime& layer = layers[l];
        layer.weight = data.weight;
        layer.hooks.resize(data.states.size());
        for (std::size_t s = 0; s < data.states.size(); ++s) {
            const AnimatorState& state = data.states[s];
            // One entry is pushed per state, -1 for a state without a clip, so that a state index
            // can be used directly on `bindings`.
            layer.bindings.push_back(state.clip ? mixer.Bind(*state.clip, root, *this) : -1);
            for (const StateHookSpec& entry : state.behaviours) {
                try {
                    // Each animator gets its own instances, so hooks can hold state per object.
                    // One that cannot be made is logged and left out, and the rest still run.
                    layer.hooks[s].push_back(animation.CreateStateBehaviour(entry));
                } catch (const std::exception& e) {
                    // Checked when the controller loaded; only a registry changed since gets here.
                    World().Log().Error("Animator on '{}': state '{}': {}", Name(), state.name, e.what());
                }
            }
        }
        // The default state starts without Enter: a reset Playback already stands at time 0, and
        // there is no earlier state to send an exit call to.
        layer.current.state = data.defaultState;
        pendingHooks.push_back({true, static_cast<int>(l), data.defaultState});
    }
    pendingEvents.reserve(16);
    pendingHooks.reserve(8 + layers.size());
}

// --- Warnings ------------------------------------------------------------------------------

bool Animator::WarnedAlready(std::string_view kind, std::string_view name) const {
    // Compares the two parts in place, so a repeated failure builds no string. For kind
    // "parameter" and name "Speed" an entry must be 9 + 1 + 5 = 15 characters long.
    for (const std::string& w : warned)
        if (w.size() == kind.size() + 1 + name.size() && w.compare(0, kind.size(), kind) == 0 &&
            w.compare(kind.size() + 1, name.size(), name) == 0)
            return true;
    return false;
}

// `warned` silences this animator, and the key given to the log silences others on the same
// controller.
void Animator::Warn(const std::string& key, const std::string& text) const {
    warned.push_back(key);
    // Keyed by controller, so a crowd sharing one faulty controller warns once.
    World().Log().WarningOnce(fmt::format("{} {}", bound ? bound->Name() : std::string("(none)"), key), text);
}

// Returns an index valid for both the controller's parameters and `values`, or -1 after a warning.
// `use` is the public method's name, for the message.
int Animator::Parameter(std::string_view name, ParameterType type, const char* use) const {
    if (!const_cast<Animator*>(this)->EnsureBound()) {
        if (!WarnedAlready("no", "controller"))
            Warn("no controller", fmt::format("Animator on '{}': {} '{}' without a controller", Name(), use, name));
        return -1;
    }
    const int index = bound->FindParameter(name);
    // The type must match exactly. A trigger and a bool both live in Value::b, yet SetBool on a
    // trigger is refused.
    if (index >= 0 && bound->parameters[index].type == type) return index;
    if (WarnedAlready("parameter", name)) return -1;  // only the first failure per name formats anything
    const std::string key = fmt::format("parameter {}", name);
    if (index < 0)
        Warn(key, fmt::format("Animator on '{}': {}: controller '{}' has no parameter '{}'", Name(), use, bound->Name(),
                              name));
    else
        Warn(key, fmt::format("Animator on '{}': {}: parameter '{}' is a {}, not a {}", Name(), use, name,
                              ToString(bound->parameters[index].type), ToString(type)));
    return -1;
}

// Returns the state's index or -1. `layer` is also an output: -1 is replaced by the layer that was
// found, and the caller passes that on to Enter.
int Animator::ResolveLayer(std::string_view state, int& layer, const char* use) const {
    if (!const_cast<Animator*>(this)->EnsureBound()) {
        if (!WarnedAlready("no", "controller"))
            Warn("no controller", fmt::format("Animator on '{}': {} '{}' without a controller", Name(), use, state));
        return -1;
    }
    if (layer == -1) layer = bound->FindLayerOf(state);
    // The range check comes before the layer is indexed, since the caller's number may be too
    // large and the search may have found no layer.
    const int index = layer >= 0 && layer < static_cast<int>(layers.size()) ? bound->layers[layer].FindState(state)
                                                                            : -1;
    if (index >= 0) return index;
    if (WarnedAlready("state", state)) return -1;
    Warn(fmt::format("state {}", state),
         layer >= 0 && layer < static_cast<int>(layers.size())
             ? fmt::format("Animator on '{}': {}: controller '{}' has no state '{}' in layer {}", Name(), use,
                           bound->Name(), state, layer)
             : fmt::format("Animator on '{}': {}: controller '{}' has no layer holding state '{}'", Name(), use,
                           bound->Name(), state));
    return -1;
}

// --- Parameters ----------------------------------------------------------------------------

void Animator::SetBool(std::string_view name, bool value) {
    if (int p = Parameter(name, ParameterType::Bool, "SetBool"); p >= 0) values[p].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    const int p = Parameter(name, ParameterType::Bool, "GetBool");
    // A failed lookup reads as false; the float and integer getters likewise give 0.
    return p >= 0 && values[p].b;
}
void Animator::SetTrigger(std::string_view name) {
    if (int p = Parameter(name, ParameterType::Trigger, "SetTrigger"); p >= 0) values[p].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int p = Parameter(name, ParameterType::Trigger, "ResetTrigger"); p >= 0) values[p].b = false;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int p = Parameter(name, ParameterType::Float, "SetFloat"); p >= 0) values[p].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const int p = Parameter(name, ParameterType::Float, "GetFloat");
    return p >= 0 ? values[p].f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int p = Parameter(name, ParameterType::Int, "SetInteger"); p >= 0) values[p].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const int p = Parameter(name, ParameterType::Int, "GetInteger");
    return p >= 0 ? values[p].i : 0;
}
// Unlike the getters, this neither warns nor looks at the type, so it suits asking before setting.
bool Animator::HasParameter(std::string_view name) const {
    return const_cast<Animator*>(this)->EnsureBound() && bound->FindParameter(name) >= 0;
}

// --- States --------------------------------------------------------------------------------

void Animator::PlayState(std::string_view state) { Play(state, 0, 0.0f); }

// A fade of 0 makes Enter cut straight to the state.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    const int index = ResolveLayer(state, layer, "Play");
    if (index >= 0) Enter(layer, index, 0.0f, normalizedTime);
}

// A negative duration becomes 0 and so acts as a cut, like Play.
void Animator::CrossFade(std::string_view state, float duration, int layer) {
    const int index = ResolveLayer(state, layer, "CrossFade");
    if (index >= 0) Enter(layer, index, std::max(duration, 0.0f), 0.0f);
}

// Switches the layer now and queues the hook calls in a fixed order: exits of the states being
// dropped, then the enter of the new one. normalizedTime is in state lengths: 0.5 on a state 2
// seconds long starts it at 1 second.
void Animator::Enter(int l, int state, float fade, float normalizedTime) {
    LayerRuntime& layer = layers[l];
    Playback next;
    next.state = state;
    next.time = static_cast<double>(normalizedTime) * StateOf(l, state).Length();
    // Equal times mean that no stretch has been played yet, so no exit time counts as crossed
    // before the first advance. `fresh` keeps its default of true, which lets events at the start
    // time fire.
    next.prevTime = next.time;
    if (fade <= 0.0f) {
        if (layer.previous.state >= 0) pendingHooks.push_back({false, l, layer.previous.state});
        if (layer.current.state >= 0) pendingHooks.push_back({false, l, layer.current.state});
        layer.previous.state = -1;
    } else {
        // A fade that interrupts a fade drops the older source; the newer one fades out from here.
        if (layer.previous.state >= 0) pendingHooks.push_back({false, l, layer.previous.state});
        // The whole Playback is copied, time included, so the old state keeps moving while it
        // fades. Its exit call is queued when the fade ends or is interrupted, not here.
        layer.previous = layer.current;
        layer.fadeElapsed = 0.0f;
        layer.fadeDuration = fade;
    }
    layer.current = next;
    pendingHooks.push_back({true, l, state});
}

const std::string& Animator::GetCurrentStateName(int layer) const {
    if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= static_cast<int>(layers.size()))
        return kNoState;
    return StateOf(layer, layers[layer].current.state).name;
}

bool Animator::IsInState(int layer, std::string_view name) const { return GetCurrentStateName(layer) == name; }

// Time is not wrapped at the loop, so 5 seconds into a state 2 seconds long gives 2.5.
float Animator::GetNormalizedTime(int layer) const {
    if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= static_cast<int>(layers.size()))
        return 0.0f;
    const Playback& p = layers[layer].current;
    return static_cast<float>(p.time / StateOf(layer, p.state).Length());
}

bool Animator::IsInTransition(int layer) const {
    return const_cast<Animator*>(this)->EnsureBound() && layer >= 0 && layer < static_cast<int>(layers.size()) &&
           layers[layer].previous.state >= 0;
}

// Weights are held to 0..1, so 1.5 is stored as 1.
void Animator::SetLayerWeight(int layer, float weight) {
    if (EnsureBound() && layer >= 0 && layer < static_cast<int>(layers.size())) {
        layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
        return;
    }
    const std::string number = fmt::format("{}", layer);
    if (!WarnedAlready("layer", number))
        Warn("layer " + number, fmt::format("Animator on '{}': SetLayerWeight: there is no layer {}", Name(), layer));
}

float Animator::GetLayerWeight(int layer) const {
    if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= static_cast<int>(layers.size()))
        return 0.0f;
    return layers[layer].weight;
}

int Animator::LayerCount() const {
    return const_cast<Animator*>(this)->EnsureBound() ? static_cast<int>(layers.size()) : 0;
}

bool Animator::HasState(int layer, std::string_view name) const {
    return const_cast<Animator*>(this)->EnsureBound() && layer >= 0 && layer < static_cast<int>(layers.size()) &&
           bound->layers[layer].FindState(name) >= 0;
}

// --- The step ------------------------------------------------------------------------------

void Animator::Advance(int l, Playback& p, float dt) {
    // Time runs on past the clip's end; wrapping or holding is left to ClipTime when the pose is
    // sampled. A state without a clip advances too, so its exit times still work.
    const AnimatorState& state = StateOf(l, p.state);
    p.prevTime = p.time;
    p.time += static_cast<double>(dt) * state.speed;
    if (state.clip) CollectEvents(*state.clip, p.prevTime, p.time, state.loop, p.fresh, pendingEvents);
    // Cleared after the first advance, so events exactly at the start time are offered once.
    p.fresh = false;
}

// Every condition must hold, so an empty list is true and the exit time alone decides.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const TransitionCondition& c : t.conditions) {
        const Value& v = values[c.parameter];
        const bool isInt = bound->parameters[c.parameter].type == ParameterType::Int;
        // Greater and Less compare as float whichever type the parameter has; the other modes read
        // the bool or int directly.
        const float number = isInt ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If: holds = v.b; break;
            case ConditionMode::IfNot: holds = !v.b; break;
            case ConditionMode::Greater: holds = number > c.threshold; break;
            case ConditionMode::Less: holds = number < c.threshold; break;
            // The threshold is stored as a float, so it is rounded to the nearest integer first:
            // 2.6 compares as 3.
            case ConditionMode::Equals: holds = v.i == static_cast<int>(std::lround(c.threshold)); break;
            case ConditionMode::NotEqual: holds = v.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!holds) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(int l, const AnimatorTransition& t, const Playback& p) const {
    if (!t.hasExitTime) return true;
    const AnimatorState& state = StateOf(l, p.state);
    const double length = state.Length();
    const double now = p.time / length;
    const double before = p.prevTime / length;
    const double exit = t.exitTime;
    // On a looping state an exit time below 1 comes round once per loop; otherwise, once
    // reached, it stays reached and the conditions decide.
    if (state.loop && exit < 1.0) return std::floor(now - exit) > std::floor(before - exit);
    return now >= exit;
}

// Takes at most one transition per layer and step. List order is priority, as the first match ends
// the search.
void Animator::EvaluateTransitions(int l) {
    const AnimatorLayer& data = bound->layers[l];
    LayerRuntime& layer = layers[l];
    const AnimatorTransition* chosen = nullptr;
    // Any-state transitions first, and even during a fade, so a death can cut an attack short.
    for (int index : data.anyState) {
        const AnimatorTransition& t = data.transitions[index];
        // Without this skip, a condition that stays true would restart its target state in every
        // step.
        if (!t.canTransitionToSelf && t.to == layer.current.state) continue;
        if (ConditionsHold(t)) {
            chosen = &t;
            break;
        }
    }
    // A state's own transitions wait for a fade into it to finish.
    if (!chosen && layer.previous.state < 0) {
        const AnimatorState& state = data.states[layer.current.state];
        for (int index : state.transitions) {
            const AnimatorTransition& t = data.transitions[index];
            if (ExitTimeReached(l, t, layer.current) && ConditionsHold(t)) {
                chosen = &t;
                break;
            }
        }
    }
    // Trigger values are shared by the layers, and layers are evaluated in ascending order, so a
    // trigger consumed below here is already unset for the layers after this one.
    if (!chosen) return;
    // The transition that used a trigger consumes it; unused triggers stay set.
    for (const TransitionCondition& c : chosen->conditions)
        if (bound->parameters[c.parameter].type == ParameterType::Trigger && c.mode == ConditionMode::If)
            values[c.parameter].b = false;
    Enter(l, chosen->to, chosen->duration, 0.0f);
}

void Animator::RunHooks() {
    // Index loop: a hook may play another state, which queues more calls; bounded against ping-pong.
    constexpr std::size_t kMaxCallsPerStep = 64;
    // The size is read again on each turn, so calls queued by a hook run in this same step. Calls
    // beyond the limit are dropped by the clear at the end.
    for (std::size_t i = 0; i < pendingHooks.size() && i < kMaxCallsPerStep; ++i) {
        // Copied, because a hook that queues more calls may reallocate the vector.
        const HookCall call = pendingHooks[i];
        if (call.layer >= static_cast<int>(layers.size())) continue;
        // These references stay valid while hooks run, since `stepping` keeps EnsureBound and
        // Rebind from replacing the runtime.
        const auto& hooks = layers[call.layer].hooks[call.state];
        const std::string& name = StateOf(call.layer, call.state).name;
        for (std::size_t h = 0; h < hooks.size(); ++h) {
            StateMachineBehaviour* hook = hooks[h].get();
            if (call.enter) World().Guarded(this, "OnStateEnter", [&] { hook->OnStateEnter(*this, name, call.layer); });
            else World().Guarded(this, "OnStateExit", [&] { hook->OnStateExit(*this, name, call.layer); });
        }
    }
    pendingHooks.clear();
}

// The order matters: playback and transitions settle first, then outside code runs, and the pose
// is built from whatever states that code left behind.
void Animator::Step(float dt) {
    if (!EnsureBound()) return;
    stepping = true;
    // The animator's speed scales fades as well as clips, so at speed 2 a fade of 1 second takes
    // half a second.
    const float d = dt * speed;
    for (int l = 0; l < static_cast<int>(layers.size()); ++l) {
        LayerRuntime& layer = layers[l];
        Advance(l, layer.current, d);
        if (layer.previous.state >= 0) {
            Advance(l, layer.previous, d);
            layer.fadeElapsed += d;
            if (layer.fadeElapsed >= layer.fadeDuration) {
                // The fading state has had its last advance by now, so its events up to this point
                // are already collected.
                pendingHooks.push_back({false, l, layer.previous.state});
                layer.previous.state = -1;
            }
        }
        // Runs after the fade check, so a state whose fade has just finished can leave in the same
        // step.
        EvaluateTransitions(l);
    }
    // Events come before hooks, so when an event handler plays another state, the hooks for that
    // change still run in this step.
    FireEvents(*this, pendingEvents, warnedEvents);
    RunHooks();
    stepping = false;
    // An event or hook may have destroyed or deactivated the object; its transforms are then left
    // alone.
    if (IsDestroyed() || !GetGameObject().ActiveInHierarchy()) return;
    for (int l = 0; l < static_cast<int>(layers.size()); ++l) {
        const LayerRuntime& layer = layers[l];
        const bool fading = layer.previous.state >= 0;
        // Enter sets a previous state only with a duration above 0, so the division is sound. At
        // 0.1 of 0.4 seconds the new state weighs 0.25 and the old one 0.75.
        const float in = fading ? std::clamp(layer.fadeElapsed / layer.fadeDuration, 0.0f, 1.0f) : 1.0f;
        auto add = [&](const Playback& p, float weight) {
            const AnimatorState& state = StateOf(l, p.state);
            // A state without a clip adds nothing to the mix, and its binding of -1 is never used.
            if (state.clip) mixer.Add(layer.bindings[p.state], ClipTime(*state.clip, p.time, state.loop), weight);
        };
        if (fading) add(layer.previous, 1.0f - in);
        add(layer.current, in);
        // Closes the layer's blend before the next begins; the flag marks the bottom layer.
        mixer.EndLayer(layer.weight, l == 0);
    }
    // Applied once, after the last layer, so the transforms receive the combined pose.
    mixer.Apply();
}

}  // namespace engine
