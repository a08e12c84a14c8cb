#pragma once
// Which health operation a player's bullet, grenade or launcher projectile runs on what it reaches,
// chosen by the object's tag.

namespace engine {
class GameObject;
}

namespace game {

enum class HitWeapon { Bullet, Grenade, Projectile };

// What a dispatch did.
struct WeaponHitResult {
    const char* tag = nullptr;  // the tag of the row that matched, or null
    bool applies = false;       // that row gives this weapon an operation
    bool hurt = false;          // the operation ran on the row's health behaviour
    explicit operator bool() const { return tag != nullptr; }
};

// Runs the weapon's operation for the row matching `struck`'s tag on the health behaviour of that
// object. The held weapons' rows ("primary", "secondary") look on their holders as well, since the
// player's health sits on the body above them. A matching tag without its health behaviour hurts
// nobody and logs one warning per object. The caller spends its own object: a bullet on any
// matching row, a projectile on a row that applies to it; a grenade goes after its blast anyway.
// `by`, the bullet, grenade or projectile, only tells the HUD (game/hud/HudEvents.h) whose hit
// it was and where it came from; it changes nothing in the hit.
WeaponHitResult DispatchWeaponHit(engine::GameObject& struck, HitWeapon weapon, engine::GameObject* by = nullptr);

}  // namespace game
