#pragma once
// The player's health: trigger hits from enemy weapons, the on-screen slider, the health mirrors,
// and death (game over, frozen body, controller off).
#include <array>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Rigidbody;
class Slider;
}  // namespace engine

namespace game {

class PlayerHealth final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static constexpr int kMirrors = 13;  // Player2 … Player14

    engine::Ref<engine::Rigidbody> rb;  // fetched at start; made kinematic at death
    engine::Ref<engine::Slider> healthSlider;
    int startingHealth = 100;       // overwritten every frame by any component mirroring into this one
    float timeSinceLastHit = 2.0f;  // seconds between two accepted trigger hits
    // The health mirrors, kept in step in this order; an empty slot is skipped.
    engine::Ref<PlayerHealth> Player2, Player3, Player4, Player5, Player6, Player7, Player8, Player9, Player10,
        Player11, Player12, Player13, Player14;
    double timer = 0.0;                      // game time since the last accepted hit (summed in double to stay exact)
    engine::Ref<engine::GameObject> player;  // carries the first-person controller switched off at death
    int currentHealth = 0;

    int CurrentHealth() const { return currentHealth; }
    void SetCurrentHealth(int value) { currentHealth = value < 0 ? 0 : value; }

    void takeHit();
    void takeHit2();
    void killPlayer();
    void killPlayer2();

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void Start() override;
    void Update() override;

private:
    static const std::array<engine::Ref<PlayerHealth> PlayerHealth::*, kMirrors> kMirrorSlots;
    enum class MirrorField { Current, Starting };
    void TakeHit(int damage, MirrorField mirrorField, void (PlayerHealth::*kill)());
    void ShowOnSlider(int value);
    void SwitchOffController();
};

}  // namespace game
