/*
 * Toggles an enemy bar's canvas to match the health behaviour found on its own object or above it.
 * Start makes the lookups, and LateUpdate then applies the answer of Wanted in every frame.
 */
#include "game/enemies/EnemyHealthBar.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"

namespace game {

const engine::TypeInfo& EnemyHealthBar::Reflect() {
    static const auto info =
        engine::TypeInfo::For<EnemyHealthBar>("EnemyHealthBar").Inherit(engine::Behaviour::Reflect());
    return info;
}

void EnemyHealthBar::Start() {
    const engine::GameObject& self = GetGameObject();
    canvas = self.GetComponent<engine::Canvas>();
    ground = self.GetComponentInParent<GroundEnemyHealth>();
    // Looked up only when no ground health was found, so at most one of the two is set.
    if (!ground) heli = self.GetComponentInParent<HeliHealth>();
    if (!canvas || (!ground && !heli))
        World().Log().Error(
            "EnemyHealthBar on '{}': needs a Canvas on its object and an enemy's health on it or above it; "
            "the bar stays hidden",
            self.Path());
    LateUpdate();
}

bool EnemyHealthBar::Wanted() const {
    // At full health the bar stays hidden; with 100 to start, a hit of 20 leaves 80 and shows it.
    if (ground) return ground->isAlive && ground->currentHealth < ground->startingHealth;
    if (heli) return heli->isAlive && heli->currentHealth < heli->startingHealth;
    return false;
}

void EnemyHealthBar::LateUpdate() {
    if (!canvas) return;
    const bool wanted = Wanted();
    if (canvas->Enabled() != wanted) canvas->SetEnabled(wanted);
}

}  // namespace game
