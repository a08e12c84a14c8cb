#pragma once
// Flies the helicopter in an endless circle about the world's vertical axis, with its rotor sound.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class HelicopterController final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::AudioSource> audioSource;  // the one on the own object, found at start
    std::shared_ptr<const engine::AudioClip> HeliSound;
    // Circling rate factor; not in the reflection list, so a template cannot change it.
    float speed = 0.2f;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace game
