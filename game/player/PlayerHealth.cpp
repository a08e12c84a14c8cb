/*
 * Keeps a player's health from start to death. A weapon entering the trigger must pass the time,
 * game-over and tag checks before it becomes a takeHit; takeHit2 is a lighter hit, and both run
 * through TakeHit. That lowers currentHealth, shows it on the slider, copies it to the mirrors
 * and, once nothing is left, freezes the body and disables the first-person controller. Start has
 * to come first, since it fetches the body and fills currentHealth.
 */
#include "game/player/PlayerHealth.h"

#include <fmt/format.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Graphics.h"
#include "game/flow/GameManager.h"
#include "game/hud/HudEvents.h"
#include "game/player/FpsControllerVorn.h"

namespace game {

// Pointers to members let the loops walk thirteen separately named fields. An entry left out would
// be a null member pointer, which the loops must not follow.
const std::array<engine::Ref<PlayerHealth> PlayerHealth::*, PlayerHealth::kMirrors> PlayerHealth::kMirrorSlots = {
    &PlayerHealth::Player2,  &PlayerHealth::Player3,  &PlayerHealth::Player4,  &PlayerHealth::Player5,
    &PlayerHealth::Player6,  &PlayerHealth::Player7,  &PlayerHealth::Player8,  &PlayerHealth::Player9,
    &PlayerHealth::Player10, &PlayerHealth::Player11, &PlayerHealth::Player12, &PlayerHealth::Player13,
    &PlayerHealth::Player14};

const engine::TypeInfo& PlayerHealth::Reflect() {
    static const auto info = engine::TypeInfo::For<PlayerHealth>("PlayerHealth")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("rb", &PlayerHealth::rb)
                                 .Field("healthSlider", &PlayerHealth::healthSlider)
                                 .Field("startingHealth", &PlayerHealth::startingHealth)
                                 .Field("timeSinceLastHit", &PlayerHealth::timeSinceLastHit)
                                 .Field("Player2", &PlayerHealth::Player2)
                                 .Field("Player3", &PlayerHealth::Player3)
                                 .Field("Player4", &PlayerHealth::Player4)
                                 .Field("Player5", &PlayerHealth::Player5)
                                 .Field("Player6", &PlayerHealth::Player6)
                                 .Field("Player7", &PlayerHealth::Player7)
                                 .Field("Player8", &PlayerHealth::Player8)
                                 .Field("Player9", &PlayerHealth::Player9)
                                 .Field("Player10", &PlayerHealth::Player10)
                                 .Field("Player11", &PlayerHealth::Player11)
                                 .Field("Player12", &PlayerHealth::Player12)
                                 .Field("Player13", &PlayerHealth::Player13)
                                 .Field("Player14", &PlayerHealth::Player14)
                                 .Field("timer", &PlayerHealth::timer)
                                 .Field("player", &PlayerHealth::player)
                                 .Field("currentHealth", &PlayerHealth::currentHealth)
                                 .Property("CurrentHealth", &PlayerHealth::CurrentHealth,
                                           &PlayerHealth::SetCurrentHealth)
                                 .Operation("takeHit", &PlayerHealth::takeHit)
                                 .Operation("takeHit2", &PlayerHealth::takeHit2)
                                 .Operation("killPlayer", &PlayerHealth::killPlayer)
                                 .Operation("killPlayer2", &PlayerHealth::killPlayer2);
    return info;
}

void PlayerHealth::Start() {
    rb = GetGameObject().GetComponent<engine::Rigidbody>();
    currentHealth = startingHealth;
    ShowOnSlider(startingHealth);
}

void PlayerHealth::Update() {
    timer += World().Time().deltaTime;
    // A mirror whose Start runs after this write begins with this health as its own currentHealth.
    for (auto slot : kMirrorSlots)
        if (auto& mirror = this->*slot) mirror->startingHealth = currentHealth;
}

void PlayerHealth::OnTriggerEnter(engine::Collider& other) {
    // timer counts up from 0 by default, so weapon touches in the first 2 seconds are ignored as
    // well. A refused touch does not restart the wait.
    if (!engine::TimeReaches(timer, timeSinceLastHit)) return;
    if (GameManager::instance->GameOver()) return;
    if (!other.GetGameObject().CompareTag("Weapon")) return;
    const int before = currentHealth;
    takeHit();
    timer = 0.0;
    // A hit on a player already at zero lowers nothing, so no hurt event is posted for it.
    if (currentHealth < before) HudEvents::PostPlayerHurtBy(other.GetGameObject(), currentHealth);
}

void PlayerHealth::takeHit() { TakeHit(10, MirrorField::Current, &PlayerHealth::killPlayer); }
void PlayerHealth::takeHit2() { TakeHit(2, MirrorField::Starting, &PlayerHealth::killPlayer2); }

void PlayerHealth::TakeHit(int damage, MirrorField mirrorField, void (PlayerHealth::*kill)()) {
    if (currentHealth > 0) {
        GameManager::instance->PlayerHit(currentHealth);  // still positive: the hurt sound
        currentHealth -= damage;
        ShowOnSlider(currentHealth);
        for (auto slot : kMirrorSlots) {
            auto& mirror = this->*slot;
            if (!mirror) continue;
            // Only the number is written: the mirror's slider is not redrawn and its death steps
            // do not run from here.
            if (mirrorField == MirrorField::Current) mirror->currentHealth = currentHealth;
            else mirror->startingHealth = currentHealth;
        }
        // 100 becomes 90 and returns here; 10 becomes 0 and 5 becomes -5, and both go on to the
        // kill. Health already at zero or below skips the whole block and goes straight there.
        if (currentHealth > 0) return;
    }
    (this->*kill)();
    SwitchOffController();
}

// Reached through TakeHit, this reports zero or less, where the call before the damage reported a
// positive value. Called on its own, it leaves the controller enabled.
void PlayerHealth::killPlayer() {
    GameManager::instance->PlayerHit(currentHealth);
    rb->isKinematic = true;
}

void PlayerHealth::killPlayer2() { killPlayer(); }

void PlayerHealth::ShowOnSlider(int value) {
    if (healthSlider) healthSlider->SetValue(static_cast<float>(value));
}

void PlayerHealth::SwitchOffController() {
    auto* controller = player->GetComponent<FPSControllerVorn::FpsControllerVorn>();
    // Health, mirrors and body have already changed by now, so a missing controller is reported
    // after those steps have taken effect.
    if (!controller)
        throw engine::MissingReference(fmt::format("'{}' has no FpsControllerVorn to switch off", player->Name()));
    controller->SetEnabled(false);
}

}  // namespace game
