#pragma once
// A fired bullet: leaves the impact its surface selects, sets off props, hurts what it strikes
// through the weapon hit dispatch, and removes itself.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "game/weapons/WeaponRecords.h"

namespace game {

class BulletScript final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float destroyAfter = 5.0f;  // seconds, for a bullet that hits nothing
    bool destroyOnImpact = false;
    float minDestroyTime = 0.01f, maxDestroyTime = 0.05f;  // seconds after a collision
    std::vector<TemplateAsset> bloodImpactPrefabs, metalImpactPrefabs, dirtImpactPrefabs, concreteImpactPrefabs;

    void OnCollisionEnter(const engine::Collision& collision) override;
    // Held weapons are trigger volumes, so they never shove the body that carries them; a bullet
    // passing through one strikes it as it would strike a solid.
    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    void Impact(const std::vector<TemplateAsset>& choices, const engine::Collision& collision);
    void Spend();
    engine::Routine DestroyAfter();
    engine::Routine DestroyTimer();

    engine::Vec3 velocityBeforeStep{0.0f};
    bool spent = false;  // struck something that removes it; later contacts change nothing
    bool timerStarted = false;
    bool impactHeard = false;  // its first contact made the surface's sound; a bounce makes none
};

}  // namespace game
