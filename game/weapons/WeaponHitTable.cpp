// The weapon hit dispatch table, bound by the health behaviours' reflected names so the weapons
// need none of the enemies' headers.
#include <fmt/format.h>

#include <string>

#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/enemies/WeaponHitDispatch.h"

namespace game {

namespace {

struct Row {
    const char* tag;
    const char* health;
    const char* operation[3];  // bullet, hand grenade, launcher projectile; null: no hit
    int damage[3];
};

const Row kRows[] = {
    {"Target", "EnemyHealth", {"takeHit2", "takeHit", "takeHit"}, {20, 100, 100}},
    {"Bull", "BullHealth", {"takeHit", "takeHit2", "takeHit2"}, {20, 100, 100}},
    {"Rhino", "RhinoHealth", {"takeHit", "takeHit2", "takeHit2"}, {20, 100, 100}},
    {"Devil", "DevilHealth", {"takeHit", "takeHit2", "takeHit2"}, {20, 100, 100}},
    {"Helicopter", "HeliHealth", {"takeHit", "takeHit2", "takeHit2"}, {20, 200, 200}},
    {"Wolf", "WolfHealth", {"takeHit1", "takeHit", "takeHit"}, {20, 100, 100}},
    {"primary", "PlayerHealth", {"takeHit", nullptr, nullptr}, {0, 0, 0}},
    {"secondary", "PlayerHealth", {"takeHit", nullptr, nullptr}, {0, 0, 0}},
};

}  // namespace

bool DispatchWeaponHit(engine::GameObject& struck, WeaponHit weapon) {
    const int column = static_cast<int>(weapon);
    for (const Row& row : kRows) {
        if (!struck.CompareTag(row.tag)) continue;
        const char* operation = row.operation[column];
        if (!operation) return false;
        for (const auto& component : struck.Components()) {
            const engine::TypeInfo& type = component->Type();
            if (type.Name() != row.health) continue;
            const engine::OperationInfo* op = type.FindOperation(operation);
            if (!op) break;
            // The damage travels as the argument only for an operation that takes one.
            const engine::OperationArg arg =
                op->arg == engine::OperationInfo::Arg::Int ? engine::OperationArg(row.damage[column]) : engine::OperationArg();
            op->call(*component, arg);
            return true;
        }
        // A tagged object without its health behaviour is not hurt; the weapon is still spent.
        struck.World().Log().WarningOnce(fmt::format("WeaponHit#{}#{}", struck.Path(), row.health),
                                         fmt::format("'{}' is tagged \"{}\" but has no {}.{}", struck.Path(), row.tag,
                                                     row.health, operation));
        return true;
    }
    return false;
}

}  // namespace game
