/*
 * Turns a player's hit into one named operation on the health component of the struck object. The
 * tag selects a row of a constant table, the weapon selects that row's operation name, and the
 * component is found by its reflected type name and called through its type information. The
 * result keeps the matched row apart from the hurt flag, so a match that hurt nobody can be told
 * from no match.
 */
#include "game/enemies/WeaponHitDispatch.h"

#include <string>

#include <fmt/format.h>

#include "engine/assets/TypeInfo.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

namespace {

// Tested in this order; an object has one tag, so at most one row applies.
constexpr WeaponHitRow kRows[] = {
    {"Target", "EnemyHealth", "takeHit2", "takeHit", "takeHit"},
    {"Bull", "BullHealth", "takeHit", "takeHit2", "takeHit2"},
    {"Rhino", "RhinoHealth", "takeHit", "takeHit2", "takeHit2"},
    {"Devil", "DevilHealth", "takeHit", "takeHit2", "takeHit2"},
    {"Helicopter", "HeliHealth", "takeHit", "takeHit2", "takeHit2"},
    {"Wolf", "WolfHealth", "takeHit1", "takeHit", "takeHit"},
    {"primary", "PlayerHealth", "takeHit", nullptr, nullptr},
    {"secondary", "PlayerHealth", "takeHit", nullptr, nullptr},
};

bool IsHeldWeapon(const WeaponHitRow& row) { return row.tag == "primary" || row.tag == "secondary"; }

// Compares the exact reflected name, so a component of a derived type under another name is not
// found.
engine::Component* FindHealth(engine::GameObject& on, std::string_view health) {
    for (const auto& c : on.Components())
        if (c->Type().Name() == health) return c.get();
    return nullptr;
}

}  // namespace

std::span<const WeaponHitRow> WeaponHitTable() { return kRows; }

WeaponHitResult DispatchWeaponHit(engine::GameObject& struck, HitWeapon weapon) {
    WeaponHitResult result;
    for (const WeaponHitRow& row : kRows) {
        if (!struck.CompareTag(std::string(row.tag))) continue;
        result.row = &row;
        // A bullet on "Wolf" gives takeHit1 and a grenade takeHit; Projectile is the fall-through,
        // as would be an enumerator added to HitWeapon later.
        const char* operation = weapon == HitWeapon::Bullet    ? row.bullet
                                : weapon == HitWeapon::Grenade ? row.grenade
                                                               : row.projectile;
        // A grenade on "primary" ends here with the row set and hurt false, before the health
        // lookup, so it logs no warning.
        if (!operation) return result;
        engine::Component* health = FindHealth(struck, row.health);
        if (!health && IsHeldWeapon(row))
            for (engine::Transform* up = struck.GetTransform().Parent(); up && !health; up = up->Parent())
                health = FindHealth(up->GetGameObject(), row.health);
        if (!health) {
            struck.World().Log().WarningOnce(fmt::format("hit-dispatch:{}", struck.Path()),
                                             fmt::format("'{}' is tagged \"{}\" but has no {}; the hit hurts nobody",
                                                         struck.Path(), row.tag, row.health));
            return result;
        }
        const engine::OperationInfo* op = health->Type().FindOperation(operation);
        // Thrown outside the guard below, so a table name that the health type does not register
        // reaches the caller.
        if (!op) throw engine::MissingReference(fmt::format("{} has no operation {}", row.health, operation));
        // Guarded like any hook: a fault inside the hit logs and the caller's step goes on.
        struck.World().Guarded(health, operation, [&] { op->call(*health, {}); });
        // Set even when the guarded operation faulted.
        result.hurt = true;
        return result;
    }
    return result;
}

}  // namespace game
