#pragma once
// The explosive barrel and the gas tank: props that weapons and other props' blasts set off, that
// push the bodies around them and set each other off in chains.
#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"

namespace game {

using PropTemplate = std::shared_ptr<const engine::Template>;

// What one prop's blast does to what it reaches; the two props differ only in these.
struct PropBlast {
    float radius;
    float force;            // base; applied × 50
    bool shortensTankFuse;  // a gas tank reached explodes 0.05 s after its routine starts
};

class ExplosiveBarrelScript final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float randomTime = 0.0f;  // seconds; drawn every frame
    bool routineStarted = false;
    bool explode = false;  // set by weapons and explosions
    PropTemplate explosionPrefab;
    PropTemplate destroyedBarrelPrefab;
    float minTime = 0.05f, maxTime = 0.25f;
    float explosionRadius = 12.5f;
    float explosionForce = 4000.0f;

protected:
    void Update() override;

private:
    engine::Routine Explode(float delay);
};

class GasTankScript final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static constexpr float kChainFuse = 0.05f;  // seconds, when another explosion sets a tank off

    float randomRotationValue = 0.0f;
    float randomValue = 0.0f;
    bool routineStarted = false;
    bool isHit = false;  // set by weapons and explosions
    PropTemplate explosionPrefab, destroyedGasTankPrefab;
    float explosionTimer = 3.0f;  // seconds
    float rotationSpeed = 10.0f;
    float maxRotationSpeed = 10.0f;
    float moveSpeed = 20.0f;
    float audioPitchIncrease = 0.5f;  // per second
    float explosionRadius = 12.5f;
    float explosionForce = 4000.0f;
    engine::Ref<engine::Light> lightObject;
    engine::Ref<engine::ParticleSystem> flameParticles, smokeParticles;
    engine::Ref<engine::AudioSource> flameSound;
    engine::Ref<engine::AudioSource> impactSound;
    bool audioHasPlayed = false;

    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine Explode();
};

// Sets a prop off the way a weapon does: the barrel's `explode`, the tank's `isHit` (and, for
// blasts, its fuse shortened). True when `object` carries the prop its tag names.
bool SetOffProp(engine::GameObject& object, bool shortenTankFuse);

}  // namespace game
