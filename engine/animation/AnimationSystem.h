#pragma once
// The animation service: advances animators and named-clip animations each frame.
//
// Registers the "clip" and "animator controller" asset kinds, and keeps the registry of state
// behaviour types that controllers name.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Subsystem.h"

namespace engine {

class Animation;
class Animator;
class World;
class AnimatorController;
struct StateHookSpec;

class AnimationSystem final : public Subsystem {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;

    // The frame's animation step, with the World's scaled delta; 0 freezes everything.
    void Animate(float dt) override;

    // Game code registers its hook types here before scenes load; a later name replaces an earlier.
    void RegisterStateBehaviour(std::string name, StateBehaviourFactory factory);
    bool HasStateBehaviour(std::string_view name) const;
    // A new configured instance; throws DataError for bad settings or an unregistered name.
    std::unique_ptr<StateMachineBehaviour> CreateStateBehaviour(const StateHookSpec& entry);

    // Live components, kept by their OnEnable/OnDisable.
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Add(Animation& animation);
    void Remove(Animation& animation);
    std::size_t LiveCount() const;

private:
    bool HoldsHere(const AnimatorController& controller);

    World& world;
    std::vector<std::pair<std::string, StateBehaviourFactory>> hookTypes;
    std::vector<Animator*> animators;  // enable order; null slots are compacted after the step
    std::vector<Animation*> animations;
    bool stepping = false;
    bool needsCompaction = false;
};

}  // namespace engine
