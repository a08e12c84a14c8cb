#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "game/EnemyArena.h"

namespace {

using enemies::Arena;
using enemies::Enemy;
using enemies::Kind;

struct AttackCase {
    Kind kind;
    const char* inRangeBool;   // null: the zombie plays its "Attack" state instead
    bool setsSpeed;            // the bull and the rhino creep while striking
    const char* inRangeField;  // the in-range flag's name in data
};

const AttackCase kAttacks[] = {
    {Kind::Zombie, nullptr, false, "playerInRange"},        {Kind::Wolf, "PlayerinRange", false, "playerInRange"},
    {Kind::Rhino, "PlayerinRange", true, "playerInrange"},  {Kind::Bull, "playerInrange", true, "playerInrange"},
    {Kind::Devil, "playerInRange", false, "playerInrange"},
};

// The in-range flag as data sees it, through the kind's own field name.
std::string InRangeField(const AttackCase& c, const Enemy& e) {
    for (const auto& component : e.object->Components())
        if (const engine::FieldInfo* field = component->Type().FindField(c.inRangeField))
            return field->dump(*component);
    return "no field " + std::string(c.inRangeField);
}

// Whether the enemy's animation shows an attack: its bool, or the zombie's state.
bool Attacking(const AttackCase& c, const Enemy& e) {
    return c.inRangeBool ? e.anim->GetBool(c.inRangeBool) : e.State() == "Attack";
}

void StandDown(const AttackCase& c, const Enemy& e) {
    if (c.inRangeBool) e.anim->SetBool(c.inRangeBool, false);
    else e.anim->Play("Rest");
}

// An enemy that holds its ground, so the tests set the distance.
Enemy Stationary(Arena& arena, Kind kind) {
    Enemy e = arena.Spawn(kind);
    e.object->GetComponent<game::GroundEnemyMove>()->SetEnabled(false);
    e.nav->speed = 3.5f;
    return e;
}

TEST(EnemyAttack, ReachDecidesEachCycleAndSetsTheKindsParameterAndSpeed) {
    for (const AttackCase& c : kAttacks) {
        SCOPED_TRACE(enemies::NameOf(c.kind));
        Arena arena;
        Enemy e = Stationary(arena, c.kind);
        arena.world.Step();
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 6.0f);
        }  // from the first cycle, whatever the template says
        const engine::Vec3 at = e.object->GetTransform().Position();
        arena.player->GetTransform().SetPosition(at + engine::Vec3(0, 0, 3));
        ASSERT_EQ(glm::distance(arena.player->GetTransform().Position(), at), 3.0f);  // exactly `range`: out of reach
        arena.world.RunFor(0.5);
        EXPECT_FALSE(Attacking(c, e));
        EXPECT_EQ(InRangeField(c, e), "false");
        EXPECT_EQ(arena.Plays("Rhinoattack"), 0);

        arena.player->GetTransform().SetPosition(at + engine::Vec3(0, 0, 2.9f));
        arena.world.Step();
        EXPECT_TRUE(Attacking(c, e));
        EXPECT_EQ(InRangeField(c, e), "true");
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 1.0f);
        }
        if (c.kind == Kind::Rhino) {
            EXPECT_EQ(arena.Plays("Rhinoattack"), 1);
        }

        // Staying in reach, the cycle comes round again after the wait and one frame.
        StandDown(c, e);
        const int frames = test::FramesUntil(
            arena.world, [&] { return Attacking(c, e); }, 200);
        EXPECT_NEAR(frames, 61, 1);
        if (c.kind == Kind::Rhino) {
            EXPECT_EQ(arena.Plays("Rhinoattack"), 2);
        }

        // Leaving during the wait changes nothing until the next cycle.
        arena.player->GetTransform().SetPosition({0, 0, 10});
        arena.world.RunFor(0.9);
        EXPECT_TRUE(Attacking(c, e));
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 1.0f);
        }
        arena.world.RunFor(0.15);
        if (c.inRangeBool) {
            EXPECT_FALSE(Attacking(c, e));
        }
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 6.0f);
        }
    }
}

TEST(EnemyAttack, GameOverFreezesTheParametersAndSpeeds) {
    for (const AttackCase& c : kAttacks) {
        SCOPED_TRACE(enemies::NameOf(c.kind));
        Arena arena;
        Enemy e = Stationary(arena, c.kind);
        arena.player->GetTransform().SetPosition({0, 0, 1});
        arena.world.RunFor(0.1);
        ASSERT_TRUE(Attacking(c, e));
        arena.manager->gameOver = true;
        const int rhinoAttacks = arena.Plays("Rhinoattack");
        arena.world.RunFor(3.0);
        EXPECT_TRUE(Attacking(c, e));
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 1.0f);
        }
        arena.player->GetTransform().SetPosition({0, 0, 10});
        arena.world.RunFor(2.0);
        EXPECT_TRUE(Attacking(c, e));
        if (c.setsSpeed) {
            EXPECT_FLOAT_EQ(e.nav->speed, 1.0f);
        }
        EXPECT_EQ(arena.Plays("Rhinoattack"), rhinoAttacks);
        EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
    }
}

TEST(EnemyAttack, AnimationEventsSwitchOnlyTheWeaponCollidersAndOnlyEndAttackSwitchesThemOff) {
    for (const AttackCase& c : kAttacks) {
        SCOPED_TRACE(enemies::NameOf(c.kind));
        Arena arena;
        Enemy e = Stationary(arena, c.kind);
        arena.world.Step();
        ASSERT_FALSE(e.weapon->Enabled());
        ASSERT_TRUE(e.Call("BeginAttack"));
        EXPECT_TRUE(e.weapon->Enabled());
        EXPECT_TRUE(e.bodyCollider->Enabled());
        ASSERT_TRUE(e.Call("EndAttack"));
        EXPECT_FALSE(e.weapon->Enabled());
        EXPECT_TRUE(e.bodyCollider->Enabled());

        // A blow cut short by death leaves the weapon live until the body goes.
        e.Call("BeginAttack");
        e.Call(c.kind == Kind::Zombie || c.kind == Kind::Wolf ? "takeHit" : "takeHit2");
        arena.world.RunFor(0.5);
        EXPECT_TRUE(e.weapon->Enabled());
        EXPECT_FALSE(e.bodyCollider->Enabled());
    }
}

}  // namespace
