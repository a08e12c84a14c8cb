/*
 * Checks how the five ground enemies take damage, die and disappear. Blows arrive either as named
 * operations run through Enemy::Call or as trigger entries given to OnTriggerEnter, and the
 * effects are read from the health field, slider, animator state, audio log and the manager's
 * killed lists. An enemy must have been stepped once before it can be hurt, since its start sets
 * its health and registers it. Health, reports and the hurt sounds change at once within a call,
 * while the death animation, the sinking and the removal need further steps.
 */
#include <gtest/gtest.h>

#include "game/EnemyArena.h"

namespace {

using enemies::Arena;
using enemies::Enemy;
using enemies::Kind;

// Length of one world step. The time of the kill and the tolerances are counted in it, so it must
// match the step the headless world uses.
constexpr float kFrame = 1.0f / 60.0f;

// One way of killing one kind, with the timing expected afterwards. The time spent sinking is
// removal minus lie, for instance 15 - 10 = 5 seconds for the bull.
struct FatalCase {
    Kind kind;
    const char* how;
    // Trigger rows need it too, because the test runs it once more on the dead body.
    const char* hit;      // the operation each blow runs
    // A bullet takes 20, so five are needed for 100; the heavier operations and a trigger entry
    // take 100 at once.
    int blows;            // how many of them kill from the default 100
    bool throughTrigger;  // blows arrive as "PlayerWeapon" entries instead
    const char* deathTrigger;
    const char* deathClip;  // null: dies silently
    float lie;              // seconds lying still after the killing blow
    float removal;          // seconds from the killing blow to removal
};

// The same operation name has a different weight from kind to kind: takeHit is the heavy blow for
// the zombie and the wolf but the bullet for the rhino, bull and devil. The wolf's timing also
// depends on what killed it: it lies for 4 seconds after a heavy blow and 1 after a bullet, then
// sinks for 2 either way.
const FatalCase kFatal[] = {
    {Kind::Zombie, "trigger", "takeHit", 1, true, "zombieDie", "zombieDeath", 1, 3},
    {Kind::Zombie, "grenade", "takeHit", 1, false, "zombieDie", "zombieDeath", 1, 3},
    {Kind::Zombie, "scene-bound heavy hit", "takeHit1", 1, false, "zombieDie", "zombieDeath", 1, 3},
    {Kind::Zombie, "bullets", "takeHit2", 5, false, "zombieDie", "zombieDeath", 1, 3},
    {Kind::Wolf, "trigger", "takeHit", 1, true, "DeadWolf", "deadWolf", 4, 6},
    {Kind::Wolf, "grenade", "takeHit", 1, false, "DeadWolf", "deadWolf", 4, 6},
    {Kind::Wolf, "bullets", "takeHit1", 5, false, "DeadWolf", "deadWolf", 1, 3},
    {Kind::Rhino, "trigger", "takeHit2", 1, true, "DeadRhino", "RhinoDeathSound", 10, 15},
    {Kind::Rhino, "bullets", "takeHit", 5, false, "DeadRhino", "RhinoDeathSound", 10, 15},
    {Kind::Bull, "grenade", "takeHit2", 1, false, "die", "bullDeathSound", 10, 15},
    {Kind::Bull, "bullets", "takeHit", 5, false, "die", "bullDeathSound", 10, 15},
    {Kind::Devil, "trigger", "takeHit2", 1, true, "devilDie", nullptr, 1, 6},
    {Kind::Devil, "bullets", "takeHit", 5, false, "devilDie", nullptr, 1, 6},
};

TEST(EnemyHealth, FatalHitsRunEachKindsDeathSequenceOnceAndRemoveTheBodyOnTime) {
    for (const FatalCase& c : kFatal) {
        SCOPED_TRACE(std::string(enemies::NameOf(c.kind)) + " by " + c.how);
        Arena arena;
        Enemy e = arena.Spawn(c.kind);
        engine::Collider& blade = arena.PlayerWeapon();
        arena.world.RunFor(0.6);  // past the first half second, when trigger entries count
        ASSERT_EQ(arena.Registered(c.kind), 1u);
        EXPECT_EQ(arena.manager->registeredTotal[static_cast<int>(e.health->Kind())], 1)
            << "its kind names its registry slot";
        ASSERT_TRUE(e.health->IsAlive());
        // The devil has already sounded its wings by now, so its silent death is shown by this
        // total not rising, not by a total of zero.
        const int playsBefore = arena.AllPlays();

        for (int i = 0; i < c.blows; ++i) {
            ASSERT_TRUE(e.health->IsAlive()) << "blow " << i;
            // The collider is passed in directly and stays far away in the world. Trigger rows
            // have a single blow, as a second in the same frame would fall within the cool-down.
            if (c.throughTrigger) e.health->OnTriggerEnter(blade);
            else ASSERT_TRUE(e.Call(c.hit));
        }
        EXPECT_FALSE(e.health->IsAlive());
        // Taken before the next step, so it is the height at which the enemy died.
        const float startY = e.Y();
        EXPECT_EQ(arena.Killed(c.kind), 1u);
        EXPECT_FLOAT_EQ(e.slider->Value(), 0.0f);
        EXPECT_FALSE(e.bodyCollider->Enabled());
        EXPECT_FALSE(e.nav->Enabled());
        EXPECT_TRUE(e.body->isKinematic);
        if (c.kind != Kind::Zombie) {
            EXPECT_EQ(e.State(), "damage");  // each hit while alive plays it at once
        }

        // Blows on the body change nothing: no second report, sound or removal.
        ASSERT_TRUE(e.Call(c.hit));
        // This is the kind's heavy blow whatever did the killing. For a wolf shot dead it would
        // bring the 4 and 6 second timing, so a removal replaced by the late blow would miss the 3
        // seconds checked below.
        ASSERT_TRUE(e.Call(c.kind == Kind::Zombie || c.kind == Kind::Wolf ? "takeHit" : "takeHit2"));
        EXPECT_EQ(arena.Killed(c.kind), 1u);
        EXPECT_EQ(e.health->currentHealth, 0);

        // The animator takes up the death trigger on its next update; until then the kinds checked
        // above still show "damage". The death state carries the same name as its trigger.
        arena.world.Step();
        EXPECT_EQ(e.State(), c.deathTrigger);
        if (c.deathClip) {
            EXPECT_EQ(arena.Plays(c.deathClip), 1);
        } else {
            EXPECT_EQ(arena.AllPlays(), playsBefore);  // the devil dies silently
        }

        // Lies still, then sinks along its own down axis, then goes.
        const double killedAt = arena.world.Time().time - kFrame;
        // One frame has already passed, so this stops a frame short of the sinking. With a lie of
        // 1 second it runs 58 frames, 59 after the kill.
        arena.world.RunFor(c.lie - 2 * kFrame);
        EXPECT_FLOAT_EQ(e.Y(), startY);
        float lastY = e.Y();
        // The condition holds only once the object is gone. While it exists the comma expression
        // stores its height and yields false, so lastY ends as the last height seen before
        // removal. The limit of 20 seconds leaves room for the longest removal, 15.
        const int frames = test::FramesUntil(
            arena.world, [&] { return !e.object || ((lastY = e.Y()), false); }, 20 * 60);
        ASSERT_GT(frames, 0);
        const double removedAt = arena.world.Time().time;
        EXPECT_NEAR(removedAt - killedAt, c.removal, 2.5 * kFrame);
        // Sinking runs at 2 units a second: a zombie goes down 2 × (3 - 1) = 4 units and a rhino
        // 10. The tolerance of 0.1 is three frames of sinking.
        EXPECT_NEAR(lastY, startY - 2.0f * (c.removal - c.lie), 0.1f);
        EXPECT_EQ(arena.Killed(c.kind), 1u);
        EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
    }
}

TEST(EnemyHealth, FourBulletsLeaveEachKindStandingAndTheSliderShowsRawHealth) {
    const std::pair<Kind, const char*> bullets[] = {
        {Kind::Zombie, "takeHit2"}, {Kind::Wolf, "takeHit1"}, {Kind::Rhino, "takeHit"},
        {Kind::Bull, "takeHit"},    {Kind::Devil, "takeHit"},
    };
    for (const auto& [kind, bullet] : bullets) {
        SCOPED_TRACE(enemies::NameOf(kind));
        Arena arena;
        Enemy e = arena.Spawn(kind);
        arena.world.Step();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(e.Call(bullet));
        EXPECT_TRUE(e.health->IsAlive());
        // Four bullets of 20 take 80 from the default 100.
        EXPECT_EQ(e.health->currentHealth, 20);
        EXPECT_FLOAT_EQ(e.slider->Value(), 20.0f);
        EXPECT_EQ(arena.Killed(kind), 0u);
    }

    // A heavy blow on a weakened zombie leaves the slider below zero.
    Arena arena;
    Enemy zombie = arena.Spawn(Kind::Zombie);
    // Has to be set before the first step, when the starting health becomes the current health.
    // The blow of 100 then gives 20 - 100 = -80.
    zombie.health->startingHealth = 20;
    arena.world.Step();
    zombie.Call("takeHit");
    EXPECT_EQ(zombie.health->currentHealth, -80);
    EXPECT_FLOAT_EQ(zombie.slider->Value(), -80.0f);
    EXPECT_EQ(arena.Killed(Kind::Zombie), 1u);
}

TEST(EnemyHealth, TriggerHitsNeedTheTagAndTheCoolDownAndStopAtGameOver) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Wolf);
    // Enough health for several heavy blows in a row, and still inside the slider's range of 1000.
    e.health->startingHealth = 1000;
    engine::Collider& sword = arena.PlayerWeapon();
    engine::Collider& axe = arena.PlayerWeapon();
    // Two near misses: the tag of the enemies' own weapons, and the right word in the wrong case,
    // which shows that the comparison is case-sensitive.
    engine::Collider& stray = arena.PlayerWeapon("Weapon");
    engine::Collider& lower = arena.PlayerWeapon("playerweapon");
    arena.world.Step();
    const int full = 1000;

    // The clock starts at zero: entries in the first half second of life do not count.
    arena.world.RunFor(0.4);
    e.health->OnTriggerEnter(sword);
    EXPECT_EQ(e.health->currentHealth, full);

    // Brings the clock to about 0.6, past the half second, so only the tag can explain why the
    // next two entries do not count.
    arena.world.RunFor(0.2);
    e.health->OnTriggerEnter(stray);
    e.health->OnTriggerEnter(lower);
    EXPECT_EQ(e.health->currentHealth, full);
    EXPECT_GT(e.health->timer, 0.5f);  // an uncounted entry leaves the clock alone

    e.health->OnTriggerEnter(sword);
    EXPECT_EQ(e.health->currentHealth, full - 100);
    EXPECT_DOUBLE_EQ(e.health->timer, 0.0);

    // Within the cool-down even another weapon is ignored; bullets are not held back and
    // leave the clock running.
    arena.world.RunFor(0.3);
    e.health->OnTriggerEnter(axe);
    EXPECT_EQ(e.health->currentHealth, full - 100);
    e.Call("takeHit1");
    EXPECT_EQ(e.health->currentHealth, full - 120);
    // 0.3 + 0.25 = 0.55 seconds since the sword. Had the bullet restarted the clock, only 0.25
    // would have passed and this entry would be ignored. The total lost is 100 + 20 + 100 = 220.
    arena.world.RunFor(0.25);
    e.health->OnTriggerEnter(axe);
    EXPECT_EQ(e.health->currentHealth, full - 220);

    // After game over the trigger counts nothing, but direct hits still hurt and kill.
    arena.world.RunFor(0.6);
    arena.manager->gameOver = true;
    e.health->OnTriggerEnter(sword);
    EXPECT_EQ(e.health->currentHealth, full - 220);
    // Set directly so that a single takeHit of 100 is enough to kill.
    e.health->currentHealth = 100;
    e.Call("takeHit");
    EXPECT_FALSE(e.health->IsAlive());
    EXPECT_EQ(arena.Killed(Kind::Wolf), 1u);
}

TEST(EnemyHealth, AnOverlappingPlayerWeaponReachesTheTriggerStepThroughPhysics) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Zombie);
    engine::Collider& blade = arena.PlayerWeapon();
    blade.isTrigger = true;
    blade.GetGameObject().AddComponent<engine::Rigidbody>().isKinematic = true;  // carried by the player
    // The blade stays away until entries count. An entry is reported when the overlap begins, so
    // one spent in the first half second would be lost.
    arena.world.RunFor(0.6);
    ASSERT_EQ(e.health->currentHealth, 100);
    // Reads the position now, as the zombie's movement is still enabled and it may have left its
    // spawn point.
    blade.GetTransform().SetPosition(e.object->GetTransform().Position());
    arena.world.RunFor(0.1);
    EXPECT_FALSE(e.health->IsAlive());
    EXPECT_EQ(arena.Killed(Kind::Zombie), 1u);
}

TEST(EnemyHealth, ZombieSoundsSprintFromTheFirstHitThenLoopsItsDeathClip) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Zombie);
    arena.world.RunFor(1.0);
    EXPECT_EQ(arena.AllPlays(), 0);  // set up at start, first heard on a hit
    EXPECT_TRUE(e.audio->loop);

    e.Call("takeHit2");
    arena.world.Step();
    EXPECT_EQ(arena.Plays("zombieSprint"), 1);
    EXPECT_TRUE(e.audio->IsPlaying());
    EXPECT_EQ(e.audio->clip->Name(), "zombieSprint");

    e.Call("takeHit");
    arena.world.Step();
    EXPECT_EQ(arena.Plays("zombieSprint"), 2);  // the killing hit starts it before the death clip replaces it
    EXPECT_EQ(arena.Plays("zombieDeath"), 1);
    EXPECT_EQ(e.audio->clip->Name(), "zombieDeath");
    EXPECT_TRUE(e.audio->loop);
}

TEST(EnemyHealth, WolfHowlsOnEveryHitWhileAliveAndOnceAtDeath) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Wolf);
    // Switched on beforehand, so that finding it off after the hit shows that the wolf's health
    // did it.
    e.audio->loop = true;
    arena.world.Step();
    e.Call("takeHit1");
    EXPECT_EQ(arena.Plays("WolfHurt"), 1);
    EXPECT_FALSE(e.audio->loop);
    // With the first bullet that makes six. The fifth kills and sounds both the hurt and the death
    // clip; the sixth strikes the body and adds nothing, hence 5 and 1.
    for (int i = 0; i < 5; ++i) e.Call("takeHit1");
    EXPECT_EQ(arena.Plays("WolfHurt"), 5);
    EXPECT_EQ(arena.Plays("deadWolf"), 1);
    EXPECT_EQ(e.audio->clip->Name(), "deadWolf");
}

TEST(EnemyHealth, DevilSoundsItsWingsFromTheStart) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Devil);
    // The opposite of the wolf: the flag set here must come through the start untouched.
    e.audio->loop = true;
    arena.world.Step();
    EXPECT_EQ(arena.Plays("devilWings"), 1);
    EXPECT_TRUE(e.audio->loop);
}

TEST(EnemyHealth, EachEnemyIsReportedDeadOnceOnEveryPath) {
    // Hits before the enemy has started find no health to take: it is not registered yet, so
    // a death report would leave its kind's wave unable to balance.
    {
        Arena arena;
        Enemy e = arena.Spawn(Kind::Zombie);
        e.Call("takeHit");
        EXPECT_EQ(arena.Killed(Kind::Zombie), 0u);
        arena.world.Step();
        EXPECT_EQ(arena.Registered(Kind::Zombie), 1u);
        EXPECT_TRUE(e.health->IsAlive());
        EXPECT_EQ(e.health->currentHealth, 100);
    }
    // Several explosions in one frame; a kill operation bound and run on its own, then a real kill.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Zombie, "KillEnemy"}, {Kind::Wolf, "KillEnemy"},  {Kind::Rhino, "killEnemy"},
        {Kind::Bull, "killEnemy2"},  {Kind::Devil, "killEnemy"},
    };
    for (const auto& [kind, kill] : kinds) {
        SCOPED_TRACE(enemies::NameOf(kind));
        Arena arena;
        Enemy a = arena.Spawn(kind, {-5, 0, 0});
        Enemy b = arena.Spawn(kind, {5, 0, 0});
        arena.world.Step();
        const char* heavy = kind == Kind::Zombie || kind == Kind::Wolf ? "takeHit" : "takeHit2";
        // All three fall without a step between them, so the first kills and the other two must
        // find the enemy already dead.
        for (int i = 0; i < 3; ++i) a.Call(heavy);
        EXPECT_EQ(arena.Killed(kind), 1u);

        // The kill operation reports the death by itself. Repeating it and adding a heavy blow
        // must still leave one report for this enemy, two with the other.
        b.Call(kill);
        b.Call(kill);
        b.Call(heavy);
        EXPECT_EQ(arena.Killed(kind), 2u);
        // Longer than the slowest removal, 15 seconds, so both bodies of each kind are gone.
        arena.world.RunFor(16.0);
        EXPECT_FALSE(a.object);
        EXPECT_FALSE(b.object);
        EXPECT_EQ(arena.Killed(kind), 2u);
        EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
    }
}

TEST(EnemyHealth, AnEnemyMissingPartsNamesThemOnceAndStillDiesAndGoes) {
    Arena arena;
    engine::GameObject& husk = arena.world.CreateObject("Husk");
    auto& health = husk.AddComponent<game::EnemyHealth>();
    // Follows the object so its removal can be seen; the plain health reference must not be used
    // after that.
    engine::Ref<engine::GameObject> ref(&husk);
    arena.world.Step();
    const int missing = arena.Errors();
    // One error for each part that the start looks for and does not find, so this number changes
    // with the parts EnemyHealth needs.
    EXPECT_EQ(missing, 8);
    EXPECT_NE(arena.LastLog().find("'Husk'"), std::string::npos) << arena.LastLog();
    for (int i = 0; i < 5; ++i) health.takeHit2();
    EXPECT_FALSE(health.IsAlive());
    EXPECT_EQ(arena.Killed(Kind::Zombie), 1u);
    arena.world.RunFor(3.1);
    EXPECT_FALSE(ref);
    // Dying and being removed without those parts must log nothing more.
    EXPECT_EQ(arena.Errors(), missing) << arena.LastLog();
}

TEST(EnemyHealth, RemovalHoldsWhileGameTimeStands) {
    Arena arena;
    Enemy e = arena.Spawn(Kind::Zombie);
    arena.world.Step();
    e.Call("takeHit");
    arena.world.Time().timeScale = 0.0f;
    // Ten seconds of frames, over three times the zombie's removal delay, pass without any game
    // time. The delay therefore still has its full 3 seconds to run when the scale returns to 1.
    arena.world.RunFor(10.0);
    EXPECT_TRUE(e.object);
    arena.world.Time().timeScale = 1.0f;
    arena.world.RunFor(3.1);
    EXPECT_FALSE(e.object);
}

TEST(EnemyHealth, ABullBuiltFromATemplateBindsItsPartsByName) {
    Arena arena;
    // Both clips go into the asset database before Instantiate, so that the template can find them
    // by name.
    arena.world.Assets().Add<engine::AudioClip>("bullSnort", enemies::Clip("bullSnort"));
    arena.world.Assets().Add<engine::AudioClip>("bullDeathSound", enemies::Clip("bullDeathSound"));
    engine::Ref<engine::GameObject> bull = arena.world.Instantiate("Bull", {0, 0, 0}, engine::math::kIdentity);
    ASSERT_TRUE(bull) << arena.LastLog();
    arena.world.Step();
    EXPECT_EQ(arena.Registered(Kind::Bull), 1u);
    EXPECT_EQ(arena.Plays("bullSnort"), 1);
    auto& attack = *bull->GetComponent<game::BullAttack>();
    ASSERT_EQ(attack.weaponColliders.size(), 1u);  // the horn, not the capsule body
    EXPECT_EQ(attack.weaponColliders[0]->Name(), "Horn");
    // The speed for a player out of reach, set by the attack's first cycle.
    EXPECT_FLOAT_EQ(bull->GetComponent<engine::NavMeshAgent>()->speed, 6.0f);

    auto& health = *bull->GetComponent<game::BullHealth>();
    health.takeHit();
    // A bullet takes 20, so a reading of 40 means that the template starts its bull at 60 and not
    // at the default 100.
    EXPECT_FLOAT_EQ(bull->GetTransform().Find("Bar")->GetGameObject().GetComponent<engine::Slider>()->Value(), 40.0f);
    health.takeHit2();
    EXPECT_EQ(arena.Killed(Kind::Bull), 1u);
    EXPECT_EQ(arena.Plays("bullDeathSound"), 1);
    // Together with the 0.2 below this brackets the 15 second removal: present at 14.9, gone by
    // 15.1.
    arena.world.RunFor(14.9);
    EXPECT_TRUE(bull);
    arena.world.RunFor(0.2);
    EXPECT_FALSE(bull);
    EXPECT_EQ(arena.Errors(), 0) << arena.LastLog();
}

}  // namespace
