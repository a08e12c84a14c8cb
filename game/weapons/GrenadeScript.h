#pragma once
// A thrown hand grenade: spins off the hand, bounces, and after its fuse explodes, pushing the
// bodies around it, hurting the enemies inside its radius and setting off props.
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "game/weapons/WeaponRecords.h"

namespace game {

class GrenadeScript final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float grenadeTimer = 5.0f;  // seconds of fuse
    TemplateAsset explosionPrefab;
    float radius = 25.0f;  // metres
    float power = 350.0f;  // blast force base; applied × 5
    float minimumForce = 1500.0f, maximumForce = 2500.0f;
    float throwForce = 0.0f;  // drawn when the grenade wakes
    engine::Ref<engine::AudioSource> impactSound;

    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine ExplosionTimer();

    engine::Vec3 throwDirection = engine::math::kForward;  // the hand's forward at the throw
};

}  // namespace game
