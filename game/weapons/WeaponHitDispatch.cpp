#include "game/weapons/WeaponHitDispatch.h"

#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "game/hud/HudEvents.h"
#include "game/player/PlayerHealth.h"

namespace game {

namespace {

// One row: the tag, the health behaviour looked up on the object that bears it, and the hit each
// weapon runs there (null: that weapon hurts nothing with this tag).
template <class Health>
struct Row {
    const char* tag;
    void (Health::*bullet)();
    void (Health::*grenade)();
    void (Health::*projectile)();
};

// Tested in this order; an object has one tag, so at most one row applies.
constexpr std::tuple kRows{
    Row<EnemyHealth>{"Target", &EnemyHealth::takeHit2, &EnemyHealth::takeHit, &EnemyHealth::takeHit},
    Row<BullHealth>{"Bull", &BullHealth::takeHit, &BullHealth::takeHit2, &BullHealth::takeHit2},
    Row<RhinoHealth>{"Rhino", &RhinoHealth::takeHit, &RhinoHealth::takeHit2, &RhinoHealth::takeHit2},
    Row<DevilHealth>{"Devil", &DevilHealth::takeHit, &DevilHealth::takeHit2, &DevilHealth::takeHit2},
    Row<HeliHealth>{"Helicopter", &HeliHealth::takeHit, &HeliHealth::takeHit2, &HeliHealth::takeHit2},
    Row<WolfHealth>{"Wolf", &WolfHealth::takeHit1, &WolfHealth::takeHit, &WolfHealth::takeHit},
    Row<PlayerHealth>{"primary", &PlayerHealth::takeHit, nullptr, nullptr},
    Row<PlayerHealth>{"secondary", &PlayerHealth::takeHit, nullptr, nullptr},
};

// Named in the error line when a hit fails part-way.
const char* HookName(HitWeapon weapon) {
    switch (weapon) {
        case HitWeapon::Bullet: return "bullet hit";
        case HitWeapon::Grenade: return "grenade hit";
        case HitWeapon::Projectile: return "projectile hit";
    }
    return "hit";
}

template <class Health>
Health* HealthOn(engine::GameObject& struck) {
    // The player's health sits on the body that holds the weapons.
    if constexpr (std::is_same_v<Health, PlayerHealth>) return struck.GetComponentInParent<Health>();
    else return struck.GetComponent<Health>();
}

// A health behaviour as the HUD sees it around a hit.
struct HealthReading {
    int health;
    bool alive;
};

template <class Health>
HealthReading Read(const Health& health) {
    if constexpr (std::is_same_v<Health, PlayerHealth>) return {health.currentHealth, health.currentHealth > 0};
    else return {health.currentHealth, health.IsAlive()};
}

// Tells the HUD what the hit did, once it has run: the player hurt, or an enemy hurt or killed
// by the player (a gun's bullet is the gun's hit, not the player's).
template <class Health>
void Report(const Row<Health>& row, engine::GameObject& struck, HitWeapon weapon, engine::GameObject* by,
            HealthReading before, HealthReading after) {
    const bool kill = before.alive && !after.alive;
    if (after.health >= before.health && !kill) return;
    if constexpr (std::is_same_v<Health, PlayerHealth>) {
        HudEvents::PostPlayerHurtBy(by ? *by : struck, after.health);
    } else {
        if (by && HudEvents::ShooterOf(*by)) return;
        HudEvents::Post(struck.World(), EnemyHitEvent{weapon, row.tag, kill, struck.GetTransform().Position()});
    }
}

// True when the row's tag matched, which ends the search.
template <class Health>
bool TryRow(const Row<Health>& row, engine::GameObject& struck, HitWeapon weapon, engine::GameObject* by,
            WeaponHitResult& result) {
    if (!struck.CompareTag(row.tag)) return false;
    result.tag = row.tag;
    void (Health::*hit)() = weapon == HitWeapon::Bullet    ? row.bullet
                            : weapon == HitWeapon::Grenade ? row.grenade
                                                           : row.projectile;
    if (!hit) return true;
    result.applies = true;
    Health* health = HealthOn<Health>(struck);
    if (!health) {
        struck.World().Log().WarningOnce(fmt::format("hit-dispatch:{}", struck.Path()),
                                         fmt::format("'{}' is tagged \"{}\" but has no {}; the hit hurts nobody",
                                                     struck.Path(), row.tag, Health::Reflect().Name()));
        return true;
    }
    // Guarded like any hook: a fault inside the hit logs and the caller's step goes on.
    const HealthReading before = Read(*health);
    struck.World().Guarded(health, HookName(weapon), [&] { (health->*hit)(); });
    result.hurt = true;
    Report(row, struck, weapon, by, before, Read(*health));
    return true;
}

}  // namespace

WeaponHitResult DispatchWeaponHit(engine::GameObject& struck, HitWeapon weapon, engine::GameObject* by) {
    WeaponHitResult result;
    std::apply([&](const auto&... row) { (TryRow(row, struck, weapon, by, result) || ...); }, kRows);
    return result;
}

}  // namespace game
