#pragma once
// A hook attached to an animator state in a controller file; one instance per state per Animator.
//
// Game code registers hook types by name (AnimationSystem::RegisterStateBehaviour) before any
// scene loads; a controller names them in a state's "behaviours", either as "TypeName" or as
// {"type": "TypeName", ...settings}, which Configure reads.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/LoadContext.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace engine {

class Animator;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;

    // Reads the settings written beside the type name (the object holds "type" too). Throws
    // DataError for a bad value; the default accepts no settings.
    virtual void Configure(const JsonValue& settings, LoadContext& context);

    // Runs in the animation step of the frame the state was entered (by transition, Play or fade).
    virtual void OnStateEnter(Animator& animator, const std::string& stateName, int layer) {
        (void)animator, (void)stateName, (void)layer;
    }
    // Runs when the state is left: at once for Play, when the fade ends for a transition.
    virtual void OnStateExit(Animator& animator, const std::string& stateName, int layer) {
        (void)animator, (void)stateName, (void)layer;
    }

protected:
    // For Configure: calls `read(name, value)` for each setting but "type"; `read` returns false
    // for a name it does not know, which becomes a DataError naming it.
    static void ReadSettings(const JsonValue& settings,
                             const std::function<bool(const std::string& name, const JsonValue& value)>& read);
};

using StateBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

}  // namespace engine
