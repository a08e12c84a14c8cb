#pragma once
// Which health operation a player's bullet, grenade or launcher projectile runs on what it reaches,
// chosen by the object's tag.
#include <span>
#include <string_view>

namespace engine {
class GameObject;
}

namespace game {

enum class HitWeapon { Bullet, Grenade, Projectile };

// One row of the table: the tag, the health behaviour looked up by its type name, and the
// operation each weapon runs on it (null: that weapon hurts nothing with this tag).
struct WeaponHitRow {
    std::string_view tag;
    std::string_view health;
    const char* bullet;
    const char* grenade;
    const char* projectile;
};

std::span<const WeaponHitRow> WeaponHitTable();

// What a dispatch did.
struct WeaponHitResult {
    const WeaponHitRow* row = nullptr;  // the row whose tag matched, or null
    bool hurt = false;                  // a health operation ran
    explicit operator bool() const { return row != nullptr; }
};

// Runs the weapon's operation for the row matching `struck`'s tag on the health behaviour of that
// object. The held weapons' rows ("primary", "secondary") look on their holders as well, since the
// player's health sits on the body above them. A matching tag without its health behaviour hurts
// nobody and logs one warning per object. Each caller decides whether its own object goes: a
// bullet or projectile on any matching row, a grenade on any row but "Target".
WeaponHitResult DispatchWeaponHit(engine::GameObject& struck, HitWeapon weapon);

}  // namespace game
