#include "game/enemies/HeliHealth.h"

#include "engine/animation/Animator.h"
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
    animator = self.GetComponent<engine::Animator>();
    boxCollider = self.GetComponentInChildren<engine::BoxCollider>();
    HeavyMachin = self.GetComponentInChildren<HeavyMachingun>();
    isAlive = true;
    currentHealth = startingHealth;
    rb = self.GetComponent<engine::Rigidbody>();
}

void HeliHealth::Update() {
    const float dt = World().Time().deltaTime;
    timer += dt;
    if (dissapearEnemy) GetTransform().Translate(engine::Vec3(0.0f, -1.0f, 0.0f) * (dissapearSpeed * dt));
}

void HeliHealth::OnTriggerEnter(engine::Collider& other) {
    if (engine::TimeReaches(timer, timeSinceLastHit) && !GameManager::instance->GameOver() && other.CompareTag("boss")) {
        takeHit();
        timer = 0.0;
    }
}

void HeliHealth::takeHit() { Hit(20, &HeliHealth::killEnemy); }
void HeliHealth::takeHit2() { Hit(200, &HeliHealth::killEnemy2); }

void HeliHealth::Hit(int damage, void (HeliHealth::*kill)()) {
    if (deathReported) return;
    if (currentHealth > 0) {
        currentHealth -= damage;
        healthSlider->SetValue(static_cast<float>(currentHealth));
        if (currentHealth > 0) return;
    }
    isAlive = false;
    animator->SetTrigger("HeliDistruction");
    (this->*kill)();
}

void HeliHealth::killEnemy() {
    if (Die()) StartRoutine(removeEnemy());
}

void HeliHealth::killEnemy2() {
    if (Die()) StartRoutine(removeEnemy2());
}

bool HeliHealth::Die() {
    if (deathReported) return false;
    deathReported = true;
    GameManager::instance->killedHeli(engine::Ref<HeliHealth>(this));
    boxCollider->SetEnabled(false);
    HeavyMachin->SetEnabled(false);  // the first gun in its own tree is itself
    rb->isKinematic = true;
    return true;
}

engine::Routine HeliHealth::removeEnemy() { return Remove(); }
engine::Routine HeliHealth::removeEnemy2() { return Remove(); }

engine::Routine HeliHealth::Remove() {
    co_await engine::Wait(1.0f);
    dissapearEnemy = true;
    co_await engine::Wait(2.0f);
    World().Destroy(GetGameObject());
}

}  // namespace game
