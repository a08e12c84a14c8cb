#pragma once
// Runs an AnimatorController on its object: parameters, per-layer states, transitions and fades.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/ClipPose.h"
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Animator final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::shared_ptr<const AnimatorController> controller;  // null: the animator does nothing
    float speed = 1.0f;                                    // multiplies every state's speed

    // Parameters. A name the controller lacks, or one of another type, warns once and changes nothing.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // Stays set until a transition uses it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Switches the layer to the state at once (restarting it when already there); layer -1 means
    // the first layer that has the state. A missing state or layer warns once and changes nothing.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
    // Fades from the current state to `state` over `duration` seconds.
    void CrossFade(std::string_view state, float duration, int layer = 0);

    // Empty when there is no controller or no such layer.
    const std::string& GetCurrentStateName(int layer = 0) const;
    bool IsInState(int layer, std::string_view name) const;
    // Counts loops: 1.5 is halfway through the second pass; past 1 on a finished one-shot.
    float GetNormalizedTime(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    int LayerCount() const;
    bool HasState(int layer, std::string_view name) const;

    // Resolves clip paths and hooks again (after the object's children changed); resets state.
    void Rebind();

    // The animation step; AnimationSystem calls it once per frame.
    void Step(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Playback {
        int state = -1;
        double time = 0.0;      // seconds of the state's clip, counting loops
        double prevTime = 0.0;  // before this frame's advance
        bool fresh = true;      // events exactly at the start time still fire
    };
    struct LayerRuntime {
        Playback current;
        Playback previous;  // the state fading out; state -1 when not fading
        float fadeElapsed = 0.0f;
        float fadeDuration = 0.0f;
        float weight = 1.0f;
        std::vector<int> bindings;                                               // per state; -1 for an empty state
        std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> hooks;  // per state
    };
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct HookCall {
        bool enter;
        int layer;
        int state;
    };

    void PlayState(std::string_view state);  // Play on layer 0 from the start, for data
    bool EnsureBound();
    void Bind();
    int Parameter(std::string_view name, ParameterType type, const char* use) const;
    int ResolveLayer(std::string_view state, int& layer, const char* use) const;
    void Warn(const std::string& key, const std::string& text) const;
    bool WarnedAlready(std::string_view kind, std::string_view name) const;  // `warned` holds "kind name"
    void Enter(int layer, int state, float fade, float normalizedTime);
    void Advance(int layer, Playback& playback, float dt);
    void EvaluateTransitions(int layer);
    bool ConditionsHold(const AnimatorTransition& transition) const;
    bool ExitTimeReached(int layer, const AnimatorTransition& transition, const Playback& playback) const;
    void RunHooks();
    const AnimatorState& StateOf(int layer, int state) const { return bound->layers[layer].states[state]; }

    std::shared_ptr<const AnimatorController> bound;  // what the runtime below was built for
    std::vector<Value> values;
    std::vector<LayerRuntime> layers;
    PoseMixer mixer;
    std::vector<PendingEvent> pendingEvents;
    std::vector<HookCall> pendingHooks;
    std::vector<const ClipEvent*> warnedEvents;
    mutable std::vector<std::string> warned;  // missing names already reported by this animator
    bool stepping = false;
};

}  // namespace engine
