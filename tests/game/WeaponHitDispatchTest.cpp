#include <string>
#include <vector>

#include "game/enemies/WeaponHitDispatch.h"
#include "tests/game/PlayerRig.h"

namespace {

// Stands in for an enemy's health behaviour: the dispatch binds health types and their operations
// by the names in its table, so a double with those names shows each row's choice.
std::vector<std::string> calls;

template <int Kind>
class HealthDouble : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static const char* const kName;
    void takeHit() { calls.push_back(std::string(kName) + ".takeHit"); }
    void takeHit1() { calls.push_back(std::string(kName) + ".takeHit1"); }
    void takeHit2() { calls.push_back(std::string(kName) + ".takeHit2"); }
};
template <int Kind>
const engine::TypeInfo& HealthDouble<Kind>::Reflect() {
    static const auto info = engine::TypeInfo::For<HealthDouble>(kName)
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Operation("takeHit", &HealthDouble::takeHit)
                                 .Operation("takeHit1", &HealthDouble::takeHit1)
                                 .Operation("takeHit2", &HealthDouble::takeHit2);
    return info;
}
template <> const char* const HealthDouble<0>::kName = "EnemyHealth";
template <> const char* const HealthDouble<1>::kName = "BullHealth";
template <> const char* const HealthDouble<2>::kName = "RhinoHealth";
template <> const char* const HealthDouble<3>::kName = "DevilHealth";
template <> const char* const HealthDouble<4>::kName = "HeliHealth";
template <> const char* const HealthDouble<5>::kName = "WolfHealth";

engine::GameObject& Enemy(engine::World& world, const char* tag, int kind) {
    engine::GameObject& o = world.CreateObject(tag);
    o.SetTag(tag);
    switch (kind) {
        case 0: o.AddComponent<HealthDouble<0>>(); break;
        case 1: o.AddComponent<HealthDouble<1>>(); break;
        case 2: o.AddComponent<HealthDouble<2>>(); break;
        case 3: o.AddComponent<HealthDouble<3>>(); break;
        case 4: o.AddComponent<HealthDouble<4>>(); break;
        default: o.AddComponent<HealthDouble<5>>(); break;
    }
    return o;
}

TEST(WeaponHitDispatch, EachTagRunsItsHealthOperationPerWeapon) {
    struct Case { const char* tag; int kind; const char* bullet; const char* grenade; const char* projectile; };
    const Case cases[] = {
        {"Target", 0, "EnemyHealth.takeHit2", "EnemyHealth.takeHit", "EnemyHealth.takeHit"},
        {"Bull", 1, "BullHealth.takeHit", "BullHealth.takeHit2", "BullHealth.takeHit2"},
        {"Rhino", 2, "RhinoHealth.takeHit", "RhinoHealth.takeHit2", "RhinoHealth.takeHit2"},
        {"Devil", 3, "DevilHealth.takeHit", "DevilHealth.takeHit2", "DevilHealth.takeHit2"},
        {"Helicopter", 4, "HeliHealth.takeHit", "HeliHealth.takeHit2", "HeliHealth.takeHit2"},
        {"Wolf", 5, "WolfHealth.takeHit1", "WolfHealth.takeHit", "WolfHealth.takeHit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        test::HeadlessWorld world;
        engine::GameObject& enemy = Enemy(world, c.tag, c.kind);
        calls.clear();
        const game::HitWeapon weapons[] = {game::HitWeapon::Bullet, game::HitWeapon::Grenade, game::HitWeapon::Projectile};
        for (game::HitWeapon w : weapons) {
            const game::WeaponHitResult r = game::DispatchWeaponHit(enemy, w);
            EXPECT_TRUE(r.hurt);
            ASSERT_TRUE(r.row);
            EXPECT_EQ(r.row->tag, c.tag);
        }
        EXPECT_EQ(calls, (std::vector<std::string>{c.bullet, c.grenade, c.projectile}));
    }
}

TEST(WeaponHitDispatch, UntaggedWrongCaseAndMissingHealthHurtNobody) {
    test::HeadlessWorld world;
    calls.clear();
    engine::GameObject& wall = world.CreateObject("Wall");
    wall.SetTag("Concrete");
    EXPECT_FALSE(game::DispatchWeaponHit(wall, game::HitWeapon::Bullet));
    engine::GameObject& lower = Enemy(world, "target", 0);  // tags are exact
    EXPECT_FALSE(game::DispatchWeaponHit(lower, game::HitWeapon::Bullet));
    engine::GameObject& bare = world.CreateObject("Bare");
    bare.SetTag("Wolf");
    const game::WeaponHitResult r = game::DispatchWeaponHit(bare, game::HitWeapon::Bullet);
    EXPECT_TRUE(r.row) << "the tag matched, so the bullet is spent";
    EXPECT_FALSE(r.hurt);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Warning, "has no WolfHealth"));
    EXPECT_TRUE(calls.empty());
}

TEST(WeaponHitDispatch, BulletOnAHeldWeaponHurtsThePlayerEvenInCooldownAndGameOver) {
    test::PlayerRig rig;
    rig.world.Step(1);
    rig.Manager().gameOver = true;
    engine::GameObject& primary = *rig.world.Find("Player/Arms/Primary/Rifle");
    ASSERT_TRUE(primary.CompareTag("primary"));
    EXPECT_TRUE(game::DispatchWeaponHit(primary, game::HitWeapon::Bullet).hurt);
    EXPECT_TRUE(game::DispatchWeaponHit(primary, game::HitWeapon::Bullet).hurt);
    EXPECT_EQ(rig.Health().CurrentHealth(), 80) << "no cooldown, no game-over test on this path";
    EXPECT_FALSE(game::DispatchWeaponHit(primary, game::HitWeapon::Grenade).hurt) << "explosions spare held weapons";
    EXPECT_EQ(rig.Health().CurrentHealth(), 80);
}

}  // namespace
