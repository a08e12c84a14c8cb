#pragma once
// A grenade- or rocket-launcher projectile: flies nose first, explodes where it strikes (or by
// itself after a while), sets off the props around it and hurts the enemy it struck.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/ParticleSystem.h"
#include "game/weapons/WeaponRecords.h"

namespace game {

class ProjectileScript final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    bool explodeSelf = false;  // declared for data; the self-explosion runs whatever its value
    bool useConstantForce = false;
    float constantForceSpeed = 50.0f;
    float explodeAfter = 3.0f;  // seconds after the push
    bool hasStartedExplode = false;
    bool hasCollided = false;
    TemplateAsset explosionPrefab;
    float force = 5000.0f;
    float despawnTime = 30.0f;  // seconds
    float radius = 50.0f;       // metres within which props are set off
    float power = 250.0f;       // declared; no push is applied
    bool usesParticles = false;
    engine::Ref<engine::ParticleSystem> smokeParticles, flameParticles;
    float destroyDelay = 2.0f;  // seconds between the explosion and removal

    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    void GoInert();
    engine::Routine DestroyTimer();
    engine::Routine ExplodeSelf();
    engine::Routine DestroyTimerAfterCollision();
};

}  // namespace game
