#pragma once
// Small behaviours designers place in scenes: a run-control toggle, an arrow-key turner, labels
// that face the camera, and a state hook that sounds when an animation state is entered.
#include <memory>

#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class AudioClip;
}

namespace game {

// "Fire3" shows `isNotRunning` in place of `Running`; "StopRun" swaps them back.
class HideAndSee final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> Running;
    engine::Ref<engine::GameObject> isNotRunning;

protected:
    void Update() override;
};

// Turns its object about its own vertical axis with the left and right arrow keys.
class PointLight final : public engine::Behaviour {
    ENGINE_REFLECT()
protected:
    void Update() override;
};

// Mirrored once at start (a label drawn facing the camera reads backwards), then kept facing it.
class LookAtCamera final : public engine::Behaviour {
    ENGINE_REFLECT()
protected:
    void Start() override;
    void Update() override;
};

// On an animator state: plays `soundClip` from the start on the animated object's audio source.
class PlaySoundScript final : public engine::StateMachineBehaviour {
public:
    static constexpr const char* kTypeName = "PlaySoundScript";
    std::shared_ptr<const engine::AudioClip> soundClip;

    void Configure(const engine::JsonValue& settings, engine::LoadContext& context) override;
    void OnStateEnter(engine::Animator& animator, const std::string& stateName, int layer) override;
};

}  // namespace game
