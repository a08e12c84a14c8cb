#pragma once
// The helicopter boss's health: registers it, counts hits, and on death reports it, switches off
// its body collider and gun, and removes it after a short fall.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Animator;
class BoxCollider;
class Rigidbody;
class Slider;
}  // namespace engine

namespace game {

class HeavyMachingun;

class HeliHealth final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    int startingHealth = 100;
    float timeSinceLastHit = 0.5f;  // seconds, cool-down of the trigger path
    float dissapearSpeed = 4.0f;    // metres per second of the fall after death
    engine::Ref<engine::Slider> healthSlider;
    double timer = 0.0;  // seconds since the last trigger hit counted (summed in double to stay exact)
    engine::Ref<engine::Animator> animator;
    bool isAlive = false;
    engine::Ref<engine::BoxCollider> boxCollider;
    int currentHealth = 0;        // may go below zero
    bool dissapearEnemy = false;  // the fall is on
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<HeavyMachingun> HeavyMachin;  // found at start; a template value is replaced

    bool IsAlive() const { return isAlive; }

    void takeHit();   // 20, from the trigger path and bullets
    void takeHit2();  // 200, from grenades and launcher projectiles
    void killEnemy();
    void killEnemy2();

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void Start() override;
    void Update() override;

private:
    // True when health has run out and the hit's kill operation is due.
    bool Hit(int damage);
    // Shared by both kill operations; does nothing once the death was reported.
    void Die();
    engine::Routine Removal();
    // The registry counts one death per helicopter, so a hit or kill after the first is ignored.
    bool deathReported = false;
};

}  // namespace game
