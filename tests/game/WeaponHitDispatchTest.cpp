/*
 * Strikes enemies, a plain wall and the player's held rifle through DispatchWeaponHit and checks
 * who loses health. The tag of the struck object picks the operation, and the weapon kind picks
 * how hard it hits. The enemy tests spawn into an EnemyWorld and step it once before striking, so
 * that the enemies have registered with the manager whose totals are compared. Health is read back
 * through HealthOf, which hides the difference between the helicopter and the ground enemies.
 */
#include <string>

#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "game/weapons/WeaponHitDispatch.h"
#include "tests/game/BossTestSupport.h"
#include "tests/game/PlayerRig.h"
#include "tests/game/ShippedEnemies.h"

namespace {

using EnemyWorld = test::ShippedEnemies;

// The defaults describe an enemy without a health component: no health and not alive.
struct Health {
    int current = 0;
    bool alive = false;
};

// The helicopter keeps its health in a component of its own, so that one is looked for first;
// every other kind goes through GroundEnemyHealth.
Health HealthOf(const engine::GameObject& enemy) {
    if (const auto* heli = enemy.GetComponent<game::HeliHealth>()) return {heli->currentHealth, heli->IsAlive()};
    const auto* ground = enemy.GetComponent<game::GroundEnemyHealth>();
    return ground ? Health{ground->currentHealth, ground->IsAlive()} : Health{};
}

// Each row on a real enemy of its kind: a bullet takes the light operation (20), a grenade and a
// launcher projectile the heavy one (100, the helicopter's 200), which kills from full health, so
// each explosion reaches the kind's own death report.
TEST(WeaponHitDispatch, EveryWeaponRunsItsRowsOperationOnEachRealEnemy) {
    struct Case {
        const char* templ;
        const char* tag;
        int kind;
        int heavy;
    };
    const Case cases[] = {
        {"Zombie", "Target", game::GameManager::kZombie, 100},
        {"Bull", "Bull", game::GameManager::kBull, 100},
        {"Rhino", "Rhino", game::GameManager::kRhino, 100},
        {"Devil", "Devil", game::GameManager::kDevil, 100},
        {"Helicopter", "Helicopter", game::GameManager::kHelicopter, 200},
        {"Wolf", "Wolf", game::GameManager::kWolf, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EnemyWorld w;
        // Three enemies of a kind stand 40 apart, one for each weapon, so every strike starts from
        // full health.
        engine::GameObject& shot = w.Spawn(c.templ, -40.0f);
        engine::GameObject& blasted = w.Spawn(c.templ, 0.0f);
        engine::GameObject& rocketed = w.Spawn(c.templ, 40.0f);
        w.world.Step();  // they start and register
        ASSERT_EQ(w.manager->registeredTotal[c.kind], 3);
        ASSERT_TRUE(shot.CompareTag(c.tag));

        struct Strike {
            engine::GameObject* enemy;
            game::HitWeapon weapon;
            int damage;
        };
        const Strike strikes[] = {
            {&shot, game::HitWeapon::Bullet, 20},
            {&blasted, game::HitWeapon::Grenade, c.heavy},
            {&rocketed, game::HitWeapon::Projectile, c.heavy},
        };
        for (const Strike& s : strikes) {
            const game::WeaponHitResult r = game::DispatchWeaponHit(*s.enemy, s.weapon);
            EXPECT_STREQ(r.tag, c.tag);
            EXPECT_TRUE(r.applies);
            EXPECT_TRUE(r.hurt);
            // Health is not clamped at zero: the helicopter's heavy hit of 200 leaves 100 - 200 =
            // -100.
            EXPECT_EQ(HealthOf(*s.enemy).current, 100 - s.damage);
        }
        EXPECT_TRUE(HealthOf(shot).alive);
        EXPECT_FALSE(HealthOf(blasted).alive);
        EXPECT_FALSE(HealthOf(rocketed).alive);
        // Only the two heavy strikes have killed so far; the enemy that was shot still has 80.
        EXPECT_EQ(w.manager->killedTotal[c.kind], 2);

        // The dispatch ignores game over and the trigger path's cool-down.
        w.manager->gameOver = true;
        // Four more bullets take the first enemy from 80 to 0, since 4 * 20 = 80. They land with
        // no step between them, so a cool-down would swallow some and leave it alive.
        for (int i = 0; i < 4; ++i) game::DispatchWeaponHit(shot, game::HitWeapon::Bullet);
        EXPECT_FALSE(HealthOf(shot).alive);
        EXPECT_EQ(w.manager->killedTotal[c.kind], 3);
        EXPECT_EQ(w.world.Log().Count(engine::LogLevel::Error), 0) << test::Problems(w.world);
    }
}

TEST(WeaponHitDispatch, UntaggedWrongCaseAndMissingHealthHurtNobody) {
    EnemyWorld w;
    engine::GameObject& wall = w.world.CreateObject("Wall");
    wall.SetTag("Concrete");
    EXPECT_FALSE(game::DispatchWeaponHit(wall, game::HitWeapon::Bullet));
    engine::GameObject& lower = w.Spawn("Zombie", 0.0f);
    // The tag is changed on a real zombie with working health, so the case of one letter is the
    // only reason for the miss.
    lower.SetTag("target");  // tags are exact
    w.world.Step();
    EXPECT_FALSE(game::DispatchWeaponHit(lower, game::HitWeapon::Bullet));
    EXPECT_EQ(HealthOf(lower).current, 100);
    engine::GameObject& bare = w.world.CreateObject("Bare");
    // A known tag on an object with no health component separates the two answers of the result:
    // it converts to true although nobody was hurt, and a warning is logged.
    bare.SetTag("Wolf");
    const game::WeaponHitResult r = game::DispatchWeaponHit(bare, game::HitWeapon::Bullet);
    EXPECT_TRUE(r) << "the tag matched, so the bullet is spent";
    EXPECT_FALSE(r.hurt);
    EXPECT_TRUE(w.world.Log().Contains(engine::LogLevel::Warning, "has no WolfHealth"));
}

TEST(WeaponHitDispatch, BulletOnAHeldWeaponHurtsThePlayerEvenInCooldownAndGameOver) {
    test::PlayerRig rig;
    rig.world.Step(1);
    // Game over is set before the first hit, and the two bullets follow each other without a step,
    // so one run covers both conditions.
    rig.Manager().gameOver = true;
    engine::GameObject& primary = *rig.world.Find("Player/Arms/Primary/Rifle");
    ASSERT_TRUE(primary.CompareTag("primary"));
    EXPECT_TRUE(game::DispatchWeaponHit(primary, game::HitWeapon::Bullet).hurt);
    EXPECT_TRUE(game::DispatchWeaponHit(primary, game::HitWeapon::Bullet).hurt);
    EXPECT_EQ(rig.Health().CurrentHealth(), 80) << "no cooldown, no game-over test on this path";
    EXPECT_FALSE(game::DispatchWeaponHit(primary, game::HitWeapon::Grenade).hurt) << "explosions spare held weapons";
    // The grenade must leave the health where the two bullets put it.
    EXPECT_EQ(rig.Health().CurrentHealth(), 80);
}

}  // namespace
