#pragma once
// The weapon hit dispatch: what a player's bullet, hand grenade or launcher projectile runs on the
// object it strikes, chosen by that object's tag.
namespace engine {
class GameObject;
}

namespace game {

enum class WeaponHit { Bullet, HandGrenade, LauncherProjectile };

// Runs the row of the table that `struck`'s tag selects ("Target", "Bull", "Rhino", "Devil",
// "Helicopter", "Wolf"; for bullets also "primary" and "secondary") on the row's health behaviour
// of `struck`. True when a row matched: the weapon then removes itself.
bool DispatchWeaponHit(engine::GameObject& struck, WeaponHit weapon);

}  // namespace game
