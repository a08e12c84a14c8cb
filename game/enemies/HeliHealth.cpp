/*
 * Tracks the helicopter's health and carries it from the first hit to removal. Trigger contacts
 * and outside callers both go through Hit, which lowers health and tells the caller whether to run
 * its kill operation. Both kill operations share Die, which reports the death, shuts the body down
 * and starts Removal. Removal then sets a flag that Update reads to move the object down until it
 * is destroyed.
 */
#include "game/enemies/HeliHealth.h"

#include "engine/animation/Animator.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Graphics.h"
#include "game/flow/GameManager.h"
#include "game/guns/AutoAimGun.h"

namespace game {

const engine::TypeInfo& HeliHealth::Reflect() {
    static const auto info = engine::TypeInfo::For<HeliHealth>("HeliHealth")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("startingHealth", &HeliHealth::startingHealth)
                                 .Field("timeSinceLastHit", &HeliHealth::timeSinceLastHit)
                                 .Field("dissapearSpeed", &HeliHealth::dissapearSpeed)
                                 .Field("healthSlider", &HeliHealth::healthSlider)
                                 .Field("HeavyMachin", &HeliHealth::HeavyMachin)
                                 .Operation("takeHit", &HeliHealth::takeHit)
                                 .Operation("takeHit2", &HeliHealth::takeHit2)
                                 .Operation("killEnemy", &HeliHealth::killEnemy)
                                 .Operation("killEnemy2", &HeliHealth::killEnemy2);
    return info;
}

void HeliHealth::Start() {
    GameManager::instance->RegisterHelicopter(engine::Ref<HeliHealth>(this));
    engine::GameObject& self = GetGameObject();
    Bind(animator);
    boxCollider = self.GetComponentInChildren<engine::BoxCollider>();
    HeavyMachin = self.GetComponentInChildren<HeavyMachingun>();
    isAlive = true;
    currentHealth = startingHealth;
    Bind(rb);
}

void HeliHealth::Update() {
    const float dt = World().Time().deltaTime;
    timer += dt;
    // Scaled by frame time, so the speed does not depend on the frame rate.
    if (dissapearEnemy) GetTransform().Translate(engine::Vec3(0.0f, -1.0f, 0.0f) * (dissapearSpeed * dt));
}

void HeliHealth::OnTriggerEnter(engine::Collider& other) {
    // Only a counted hit resets the timer, so contacts refused during the cool-down do not prolong
    // it.
    if (engine::TimeReaches(timer, timeSinceLastHit) && !GameManager::instance->GameOver() &&
        other.CompareTag("boss")) {
        takeHit();
        timer = 0.0;
    }
}

void HeliHealth::takeHit() {
    if (Hit(20)) killEnemy();
}
void HeliHealth::takeHit2() {
    if (Hit(200)) killEnemy2();
}

// From 100, four hits of 20 leave 20 and return false; the fifth reaches 0 and returns true. One
// hit of 200 leaves -100, and the slider is given that value unclamped.
bool HeliHealth::Hit(int damage) {
    if (deathReported) return false;
    if (currentHealth > 0) {
        currentHealth -= damage;
        healthSlider->SetValue(static_cast<float>(currentHealth));
        if (currentHealth > 0) return false;
    }
    isAlive = false;
    animator->SetTrigger("HeliDistruction");
    return true;
}

void HeliHealth::killEnemy() { Die(); }
void HeliHealth::killEnemy2() { Die(); }

void HeliHealth::Die() {
    if (deathReported) return;
    // Set before the manager is called, so a kill arriving during that call would return at once.
    deathReported = true;
    GameManager::instance->killedHeli(engine::Ref<HeliHealth>(this));
    boxCollider->SetEnabled(false);
    HeavyMachin->SetEnabled(false);  // the first gun in its own tree is itself
    // A kinematic body is not moved by gravity or forces, which leaves the fall to Update.
    rb->isKinematic = true;
    StartRoutine(Removal());
}

engine::Routine HeliHealth::Removal() {
    // Still for 1 second, then falling for 2; at a speed of 4 that is about 8 units before the
    // object goes.
    co_await engine::Wait(1.0f);
    dissapearEnemy = true;
    co_await engine::Wait(2.0f);
    World().Destroy(GetGameObject());
}

}  // namespace game
