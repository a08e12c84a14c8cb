// The combat HUD: what the hit dispatch and the player's health post to it, and what it shows
// from that and from the manager's state, read from the interface model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/UiSystem.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/GameStateHash.h"
#include "game/enemies/EnemyHealth.h"
#include "game/hud/CombatHud.h"
#include "game/hud/HudEvents.h"
#include "game/hud/HudSounds.h"
#include "game/hud/RunSummary.h"
#include "game/weapons/Firearms.h"
#include "game/weapons/WeaponHitDispatch.h"
#include "tests/game/ArenaFixture.h"
#include "tests/game/BossTestSupport.h"
#include "tests/game/PlayerRig.h"
#include "tests/game/ShippedEnemies.h"

namespace {

// Shipped enemies on a floor, a manager in its slot, and a channel listening.
struct EnemyWorld : test::ShippedEnemies {
    // The base class is constructed first, so `world` is ready when this initializer runs and the
    // channel is listening before a test spawns its first enemy.
    game::HudEvents* events = &world.CreateObject("Listener").AddComponent<game::HudEvents>();
};

// One bullet takes a zombie from 100 to 80, so the shots leave 80, 60, 40, 20 and 0. The fifth, at
// index 4, is the kill, and the sixth finds nothing left to hurt.
TEST(HudEvents, EachHurtingHitPostsOnceAndTheFatalOneIsAKill) {
    EnemyWorld w;
    engine::GameObject& zombie = w.Spawn("Zombie", 0.0f);
    w.world.Step();  // it starts
    // No frame runs between the shots, so the channel has to hold several events at once, and
    // death has to take effect inside the fifth call for the sixth to post nothing.
    for (int shot = 1; shot <= 6; ++shot) game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet);
    const auto hits = w.events->EnemyHits();
    ASSERT_EQ(hits.size(), 5u) << "a sixth bullet on the dead zombie hurts nothing and posts nothing";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].kill, i == 4);
        EXPECT_STREQ(hits[i].tag, "Target");
        EXPECT_EQ(hits[i].weapon, game::HitWeapon::Bullet);
        // Exact equality is fair here: no frame has run since the shots, so the zombie has not
        // moved from where it was hit.
        EXPECT_EQ(hits[i].position, zombie.GetTransform().Position());
    }
    // Events stay in the channel until they are cleared. Starting from empty lets each case below
    // expect exactly one.
    w.events->Clear();
    EXPECT_TRUE(w.events->EnemyHits().empty());

    // An explosion kills from full health: one event, a kill, with the weapon that did it.
    struct Case {
        const char* templ;
        game::HitWeapon weapon;
        // Listed apart from the template because the two need not match: the zombie above carries
        // the tag "Target".
        const char* tag;
    };
    const Case cases[] = {
        {"Wolf", game::HitWeapon::Grenade, "Wolf"},
        {"Devil", game::HitWeapon::Projectile, "Devil"},
        {"Helicopter", game::HitWeapon::Grenade, "Helicopter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        engine::GameObject& enemy = w.Spawn(c.templ, 20.0f);
        // The enemy needs a frame to start before it is hit, as the zombie did.
        w.world.Step();
        game::DispatchWeaponHit(enemy, c.weapon);
        // Fatal on failure, because the lines after it read element 0.
        ASSERT_EQ(w.events->EnemyHits().size(), 1u);
        EXPECT_TRUE(w.events->EnemyHits()[0].kill);
        EXPECT_EQ(w.events->EnemyHits()[0].weapon, c.weapon);
        EXPECT_STREQ(w.events->EnemyHits()[0].tag, c.tag);
        w.events->Clear();
        w.world.Destroy(enemy);
    }
}

// The dispatch deals the same damage whoever fired. What differs is the post: a bullet with a
// shooter on record stays out of the player's hits, while a bullet without one, or no bullet at
// all, counts as the player's.
TEST(HudEvents, AGunsBulletHurtsButIsNotThePlayersHit) {
    EnemyWorld w;
    engine::GameObject& zombie = w.Spawn("Zombie", 0.0f);
    engine::GameObject& turret = w.world.CreateObject("Turret");
    engine::GameObject& bullet = w.world.CreateObject("TurretBullet");
    // The shooter is recorded before the hit because the dispatch is handed only the bullet, with
    // nothing about the turret.
    game::HudEvents::NoteShot(bullet, turret);
    w.world.Step();
    EXPECT_EQ(game::HudEvents::ShooterOf(bullet), &turret);

    EXPECT_TRUE(game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet, &bullet).hurt);
    EXPECT_EQ(zombie.GetComponent<game::EnemyHealth>()->currentHealth, 80) << "the rule is the same for it";
    EXPECT_TRUE(w.events->EnemyHits().empty());

    // This bullet was never noted, so no shooter is found for it and the count goes from 0 to 1.
    engine::GameObject& playersBullet = w.world.CreateObject("Bullet");
    game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet, &playersBullet);
    EXPECT_EQ(w.events->EnemyHits().size(), 1u);

    w.world.Destroy(bullet);
    w.world.Step();
    EXPECT_EQ(game::HudEvents::ShooterOf(bullet), nullptr) << "a spent bullet is forgotten";
}

TEST(HudEvents, NothingIsKeptWithoutAListener) {
    EnemyWorld w;
    engine::GameObject& zombie = w.Spawn("Zombie", 0.0f);
    w.world.Step();
    // An inactive channel does not listen. It is switched on again only after the shot, so an
    // empty list shows that the hit was dropped and not held back for later, while the zombie
    // still lost its 20.
    w.events->GetGameObject().SetActive(false);
    game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet);
    w.events->GetGameObject().SetActive(true);
    EXPECT_TRUE(w.events->EnemyHits().empty());
    EXPECT_EQ(zombie.GetComponent<game::EnemyHealth>()->currentHealth, 80);
}

// What hurt the player names the source the arc follows: the attacker its weapon belongs to, the
// gun that fired a bullet, or, for a bullet of no known gun, the point back along its path.
TEST(HudEvents, PlayerHurtNamesWhereTheHitCameFrom) {
    test::PlayerRig rig;
    auto& events = rig.world.CreateObject("Listener").AddComponent<game::HudEvents>();
    // Without gravity the bullets keep to their axes, so the point back along the stray's path can
    // be worked out exactly.
    rig.world.Physics().SetGravity(engine::Vec3(0.0f));

    engine::GameObject& attacker = rig.world.CreateObject("Attacker");
    attacker.GetTransform().SetPosition({0.0f, 1.0f, -3.0f});
    // The tagged collider sits on a child, while the expected source is the parent. The hit
    // therefore has to be traced up from the hand to the attacker.
    engine::GameObject& hand = rig.world.CreateObject("Hand", &attacker);
    hand.SetTag("Weapon");
    auto& handCollider = hand.AddComponent<engine::BoxCollider>();
    handCollider.isTrigger = true;

    engine::GameObject& gun = rig.world.CreateObject("Gun");
    gun.GetTransform().SetPosition({20.0f, 6.0f, 0.0f});
    // Both bullets get the same tag, trigger and body. What decides their source is that one of
    // them is noted as a gun's shot and the other is not.
    auto makeBullet = [&](const char* name, engine::Vec3 at, engine::Vec3 velocity) -> engine::GameObject& {
        engine::GameObject& b = rig.world.CreateObject(name);
        b.SetTag("Weapon");
        b.GetTransform().SetPosition(at);
        b.AddComponent<engine::SphereCollider>().isTrigger = true;
        b.AddComponent<engine::Rigidbody>().SetVelocity(velocity);
        return b;
    };
    engine::GameObject& heliBullet = makeBullet("HeliBullet", {1.0f, 1.0f, 0.0f}, {-50.0f, 0.0f, 0.0f});
    // The gun stands at (20, 6, 0), off the line this bullet flies at y = 1. An answer at the
    // gun's place can therefore come only from this note, not from the bullet's path.
    game::HudEvents::NoteShot(heliBullet, gun);
    engine::GameObject& stray = makeBullet("Stray", {0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -10.0f});
    rig.world.Step();

    struct Case {
        const char* what;
        engine::Collider* hitter;
        // Null when there is no object for the arc to follow and only the point in `from` is
        // known. For the stray, placed at z = 1 and flying toward -z, that point lies ten units
        // back, at z = 11.
        const engine::GameObject* source;
        engine::Vec3 from;
    };
    const Case cases[] = {
        {"a melee hit comes from the attacker", &handCollider, &attacker, attacker.GetTransform().Position()},
        {"a gun's bullet comes from the gun", heliBullet.GetComponent<engine::Collider>(), &gun,
         gun.GetTransform().Position()},
        {"a bullet of no known gun comes from back along its path",
         stray.GetComponent<engine::Collider>(),
         nullptr,
         {0.0f, 1.0f, 11.0f}},
    };
    // The expected health carries over from case to case: 90, 80, then 70.
    int health = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger ignores hits until the timer reaches this limit, and a counted hit starts it
        // again. Filling it by hand lets each case land without waiting out the cool-down.
        rig.Health().timer = rig.Health().timeSinceLastHit;
        rig.Health().OnTriggerEnter(*c.hitter);
        health -= 10;
        ASSERT_EQ(events.PlayerHurts().size(), 1u);
        const game::PlayerHurtEvent& e = events.PlayerHurts()[0];
        EXPECT_EQ(e.source.Get(), c.source);
        EXPECT_NEAR(glm::distance(e.from, c.from), 0.0f, 1e-3f);
        EXPECT_EQ(e.health, health);
        events.Clear();
    }

    // Inside the cool-down nothing is lost, so nothing is posted.
    rig.Health().OnTriggerEnter(handCollider);
    // The third case's hit restarted the timer and no frame has run since, so this entry comes too
    // early to count.
    EXPECT_TRUE(events.PlayerHurts().empty());

    // A bullet on a held weapon hurts through the dispatch, and says so too.
    engine::GameObject& primary = *rig.world.Find("Player/Arms/Primary/Rifle");
    // The timer is still not filled, yet this hit costs 10, from 70 to 60. The dispatch route does
    // not wait for the cool-down that holds back the trigger route.
    game::DispatchWeaponHit(primary, game::HitWeapon::Bullet, &stray);
    ASSERT_EQ(events.PlayerHurts().size(), 1u);
    EXPECT_EQ(events.PlayerHurts()[0].health, health - 10);
}

// --- The HUD in an arena ---------------------------------------------------------------------

class Hud : public test::Arena {
protected:
    void SetUp() override {
        test::Arena::SetUp();
        // Has to come before the load: the best-level source is asked when the run begins, so one
        // set afterwards would be too late for this arena.
        BeforeLoad();
        Load("Map2");
        hud = Object("CombatHud").GetComponent<game::CombatHud>();
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override {
        // The source is set for the whole program, not for one world. Clearing it keeps a best
        // level set by one test from showing up in the next.
        game::SetBestLevelSource({});
        test::Arena::TearDown();
    }
    // Runs one frame so that the zombie has started when it is returned and can be hit at once.
    // That frame advances the rest of the arena too.
    engine::GameObject& SpawnZombie(engine::Vec3 at) {
        engine::Ref<engine::GameObject> z = world.Instantiate("Zombie", at, engine::math::kIdentity);
        EXPECT_TRUE(z);
        world.Step();
        return *z;
    }
    game::PlayerHealth& Health() { return *Manager().player->GetComponent<game::PlayerHealth>(); }
    // An object whose "Weapon" collider the player's trigger counts, at `at`.
    engine::Collider& Attacker(const char* name, engine::Vec3 at) {
        engine::GameObject& a = world.CreateObject(name);
        a.GetTransform().SetPosition(at);
        // The collider goes on a child, as with an enemy's hand, so the arc follows the parent
        // placed at `at`.
        engine::GameObject& hand = world.CreateObject("Hand", &a);
        hand.SetTag("Weapon");
        auto& c = hand.AddComponent<engine::BoxCollider>();
        c.isTrigger = true;
        return c;
    }
    // Fills the cool-down timer first, so the hit counts however soon it follows another. A test
    // that wants the cool-down respected calls OnTriggerEnter itself.
    void HitPlayerWith(engine::Collider& weapon) {
        Health().timer = Health().timeSinceLastHit;
        Health().OnTriggerEnter(weapon);
    }
    const engine::Transform& Eye() { return world.Render().MainCamera()->GetTransform(); }
    // Returns the enabled arcs in the order of the HUD's own list, which is not sorted by age or
    // direction. The pointers are borrowed from the HUD, so they should not be kept once the arena
    // is gone.
    std::vector<const engine::EdgeArc*> ShownArcs() {
        std::vector<const engine::EdgeArc*> shown;
        for (const auto& arc : hud->hitArcs)
            if (arc->IsEnabled()) shown.push_back(arc.Get());
        return shown;
    }
    // Counts every play in the log so far, not those since the last call, so a total that stays at
    // 1 means that nothing new was played.
    int OneShots(const char* clip) {
        return static_cast<int>(world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::PlayOneShot, clip));
    }

    // Called by SetUp between the fixture's own setup and the load. A derived fixture overrides it
    // to prepare what the arena reads as it starts.
    virtual void BeforeLoad() {}

    // Null until SetUp has loaded the arena. The object belongs to the scene, not to the fixture.
    game::CombatHud* hud = nullptr;
};

// The arena with a kept best level of 7 for "Map2"; the source is asked when the run begins.
class HudWithBest : public Hud {
protected:
    void BeforeLoad() override {
        // Answers for one arena only, so a query under another name gets no best level instead of
        // a wrong 7. TearDown in the base fixture removes it again.
        game::SetBestLevelSource([](engine::World&, const std::string& arena) -> std::optional<int> {
            return arena == "Map2" ? std::optional<int>(7) : std::nullopt;
        });
    }
};

TEST_F(Hud, AHitShowsTheMarkerWithItsSoundAndAKillTheKillMarker) {
    EXPECT_FALSE(hud->hitMarker->IsEnabled());
    engine::GameObject& zombie = SpawnZombie({0.0f, 0.0f, 20.0f});
    game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet);
    world.Step();
    EXPECT_TRUE(hud->hitMarker->IsEnabled());
    // Only red, green and blue are compared, so the check does not depend on the alpha.
    EXPECT_EQ(glm::vec3(hud->hitMarker->color), glm::vec3(hud->hitColor));
    EXPECT_EQ(OneShots(game::kHitMarkerSound), 1);
    EXPECT_EQ(OneShots(game::kKillMarkerSound), 0);
    // Hits and kills share one marker object, so the length has to be saved before the kill
    // changes it.
    const float hitLength = hud->hitMarker->length;
    RunFor(hud->hitMarkerSeconds + 0.05);
    EXPECT_FALSE(hud->hitMarker->IsEnabled()) << "a hit marker is brief";

    // A shotgun's pellets landing in one frame make one marker and one sound; the kill wins.
    for (int pellet = 0; pellet < 4; ++pellet) game::DispatchWeaponHit(zombie, game::HitWeapon::Bullet);
    // The first bullet left 80, so the four pellets take the zombie to 60, 40, 20 and 0. Three
    // plain hits and a kill are waiting when this frame reads them, and only the kill is shown and
    // heard.
    world.Step();
    EXPECT_TRUE(hud->hitMarker->IsEnabled());
    EXPECT_EQ(glm::vec3(hud->hitMarker->color), glm::vec3(hud->killColor));
    EXPECT_GT(hud->hitMarker->length, hitLength) << "a kill's marker is larger";
    // Still 1 from the first shot: the three pellets that only hurt added no sound of their own.
    EXPECT_EQ(OneShots(game::kHitMarkerSound), 1);
    EXPECT_EQ(OneShots(game::kKillMarkerSound), 1);
    EXPECT_EQ(hud->killCounter->text, "Kills 1");
    RunFor(hud->killMarkerSeconds + 0.05);
    EXPECT_FALSE(hud->hitMarker->IsEnabled());
}

TEST_F(Hud, AHurtFlashesTheEdgeAndPointsAnArcAtEachSource) {
    // Copied once, so both attackers are placed from the same view even though frames run between
    // the hits.
    const engine::Vec3 eye = Eye().Position(), ahead = Eye().Forward(), right = Eye().Right();
    engine::Collider& behind = Attacker("Behind", eye - ahead * 4.0f);
    engine::Collider& left = Attacker("Left", eye - right * 4.0f);
    EXPECT_FALSE(hud->damageEdge->IsEnabled());
    HitPlayerWith(behind);
    world.Step();
    EXPECT_TRUE(hud->damageEdge->IsEnabled());
    EXPECT_GT(hud->damageEdge->color.w, 0.4f);
    ASSERT_EQ(ShownArcs().size(), 1u);
    // Directions run clockwise from the top of the screen: 0 is ahead, 90 right, 180 behind and
    // 270 left.
    EXPECT_NEAR(ShownArcs()[0]->direction, 180.0f, 2.0f);
    // On the screen: the arc's middle sits at the bottom edge, centred.
    engine::ScreenRect rect;
    float scale = 1.0f;
    ASSERT_TRUE(world.Ui().GetScreenRect(ShownArcs()[0]->GetGameObject(), rect, &scale));
    const engine::Vec2 mid = ShownArcs()[0]->MidPoint(rect, scale);
    const engine::Vec2 screen = world.Ui().ScreenSize();
    EXPECT_NEAR(mid.x, screen.x * 0.5f, 2.0f);
    // Screen y grows downward, so the bottom edge is at the large end of the height.
    EXPECT_GT(mid.y, screen.y * 0.9f);

    RunFor(0.5);
    HitPlayerWith(behind);          // the same source again: its own arc, renewed
    Health().OnTriggerEnter(left);  // inside the cool-down: no hit, no arc
    world.Step();
    // Arcs are matched by source. The second hit from behind renewed the first arc, and the entry
    // from the left came with the timer just restarted, so it added none.
    EXPECT_EQ(ShownArcs().size(), 1u);
    HitPlayerWith(left);
    world.Step();
    ASSERT_EQ(ShownArcs().size(), 2u);
    EXPECT_NEAR(ShownArcs()[1]->direction, 270.0f, 2.0f);

    RunFor(hud->flashSeconds + 0.05);
    EXPECT_FALSE(hud->damageEdge->IsEnabled()) << "the flash fades";
    // Together with the flash time already waited, this is longer than an arc lasts after the most
    // recent hit, so both arcs must be gone.
    RunFor(hud->arcSeconds);
    EXPECT_TRUE(ShownArcs().empty()) << "an arc lasts a second after its source's last hit";
}

TEST_F(Hud, ArcDirectionFollowsTurningOnly) {
    engine::GameObject& eye = world.CreateObject("Eye");
    struct Case {
        const char* what;
        engine::Vec3 euler;
        engine::Vec3 from;
        float direction;
    };
    // Height and pitch must not matter, only the heading. After a turn of 90 degrees to the right,
    // ahead is +x, so a source at x = -5 is behind, at 180. In the last case the view points
    // straight down and its forward vector has no level part, yet a source at z = 5 still has to
    // read as ahead.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 5}, 0.0f},
        {"right", {0, 0, 0}, {5, 0, 0}, 90.0f},
        {"behind", {0, 0, 0}, {0, 0, -5}, 180.0f},
        {"left", {0, 0, 0}, {-5, 0, 0}, 270.0f},
        {"behind while looking down", {60, 0, 0}, {0, -2, -5}, 180.0f},
        {"behind after turning right", {0, 90, 0}, {-5, 0, 0}, 180.0f},
        {"straight down looking down", {90, 0, 0}, {0, 1, 5}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye.GetTransform().SetRotation(engine::math::Euler(c.euler));
        EXPECT_NEAR(game::CombatHud::DirectionOnScreen(eye.GetTransform(), c.from), c.direction, 0.1f);
    }
}

TEST_F(Hud, LowHealthShowsASteadyVignette) {
    // Health is written directly, so no hurt event is posted and only the state itself can bring
    // up the vignette. The limit is inclusive: ten above it shows nothing, exactly on it does.
    Health().currentHealth = hud->lowHealth + 10;
    world.Step();
    EXPECT_FALSE(hud->lowHealthEdge->IsEnabled());
    Health().currentHealth = hud->lowHealth;
    // Runs for a few seconds before looking, so that an edge that fades like the damage flash
    // would be caught.
    RunFor(3.0);
    EXPECT_TRUE(hud->lowHealthEdge->IsEnabled()) << "steady, not a flash";
}

TEST_F(Hud, LevelAndBossBannersShowAndFade) {
    EXPECT_FALSE(hud->levelBanner->IsEnabled()) << "no banner for the first level";
    // Raised directly on the manager. The HUD has to notice that the level differs from the one it
    // last saw, as nothing is posted to it here.
    Manager().Level += 1;
    world.Step();
    EXPECT_TRUE(hud->levelBanner->IsEnabled());
    EXPECT_EQ(hud->levelBanner->text, "LEVEL 2");
    EXPECT_EQ(Manager().LevelText->text, "Level1") << "the level label is the director's own";

    ASSERT_TRUE(world.Instantiate("Devil", engine::Vec3(0.0f, 0.0f, 20.0f), engine::math::kIdentity));
    world.Step(2);  // it starts, and registers
    EXPECT_TRUE(hud->bossBanner->IsEnabled());
    EXPECT_EQ(hud->bossBanner->text, "BOSS: DEVIL");
    // The boss banner is sampled at about 50, 95 and 105 percent of its time: still opaque,
    // fading, then gone. The level banner appeared slightly earlier, so it is over by the last
    // sample too.
    RunFor(hud->bannerSeconds * 0.5);
    EXPECT_FLOAT_EQ(hud->bossBanner->color.w, 1.0f) << "held before it fades";
    RunFor(hud->bannerSeconds * 0.45);
    EXPECT_LT(hud->bossBanner->color.w, 1.0f);
    RunFor(hud->bannerSeconds * 0.1);
    EXPECT_FALSE(hud->levelBanner->IsEnabled());
    EXPECT_FALSE(hud->bossBanner->IsEnabled());
}

// The crosshair takes the player's colour and the damage feedback their palette, each keeping
// the alpha the HUD fades.
TEST_F(Hud, ColoursFollowThePlayersSettings) {
    auto rgb = [](engine::Vec4 c) { return engine::Vec3(c); };
    world.Step();
    // Taken before the settings change, to show below that a new colour replaces red, green and
    // blue and leaves the alpha alone.
    const float crossAlpha = hud->crosshair->color.w;
    EXPECT_EQ(rgb(hud->crosshair->color), engine::Vec3(1.0f)) << "white by default";
    // Settings are stored as floats, so the enum values are cast on the way in. The looked-up
    // setting is dereferenced directly, so its name has to exist.
    world.Settings().Set(*engine::FindSetting("crosshairColour"), static_cast<float>(engine::CrosshairColour::Green));
    world.Settings().Set(*engine::FindSetting("palette"), static_cast<float>(engine::Palette::ColourBlind));
    world.Step();
    const engine::PlayerSettings& s = world.Settings().Values();
    EXPECT_EQ(rgb(hud->crosshair->color), rgb(s.CrosshairRgba()));
    EXPECT_EQ(hud->crosshair->color.w, crossAlpha);
    EXPECT_EQ(rgb(hud->damageEdge->color), rgb(s.DamageRgba()));
    EXPECT_EQ(rgb(hud->lowHealthEdge->color), rgb(s.DamageRgba()));
    // Hidden arcs are checked as well, so that one shown later already has the right colour.
    for (const auto& arc : hud->hitArcs) EXPECT_EQ(rgb(arc->color), rgb(s.DamageRgba()));
    // The checks above compare the HUD with the settings, and would also pass if choosing the
    // palette changed nothing. This one rules that out.
    EXPECT_NE(rgb(s.DamageRgba()), engine::Vec3(0.85f, 0.05f, 0.05f)) << "the colour-blind palette is not red";
}

TEST_F(Hud, CrosshairHidesWhileAimingScopedOrOver) {
    EXPECT_TRUE(hud->crosshair->IsEnabled());
    auto& rifle = *Object("Player").GetComponentInChildren<game::AutomaticGunScriptVorn>();
    rifle.isAiming = true;
    world.Step();
    EXPECT_FALSE(hud->crosshair->IsEnabled());
    rifle.isAiming = false;
    world.Step();
    EXPECT_TRUE(hud->crosshair->IsEnabled());

    auto* reticle =
        world.Find("Player/Arms/Primary/Rifle/Model/Scope1/Reticle")->GetComponent<engine::SpriteRenderer>();
    // Aiming is off again by now, so the reticle's renderer alone has to hide the crosshair.
    reticle->SetEnabled(true);
    world.Step();
    EXPECT_FALSE(hud->crosshair->IsEnabled()) << "the scope shows its own reticle";
    reticle->SetEnabled(false);
    world.Step();
    EXPECT_TRUE(hud->crosshair->IsEnabled());

    // The crosshair sits in the middle of the screen.
    engine::ScreenRect rect;
    ASSERT_TRUE(world.Ui().GetScreenRect(hud->crosshair->GetGameObject(), rect));
    EXPECT_EQ(rect.Center(), world.Ui().ScreenSize() * 0.5f);
}

// Walks a whole run in order: one kill, ten seconds of play, then a fatal hit. Each leaves its
// mark on one line of the summary.
TEST_F(HudWithBest, GameOverShowsTheSummaryBesideThePanel) {
    EXPECT_FALSE(hud->summary->IsEnabled());

    engine::GameObject& zombie = SpawnZombie({0.0f, 0.0f, 20.0f});
    game::DispatchWeaponHit(zombie, game::HitWeapon::Grenade);
    RunFor(10.0);
    // A hit costs 10, so the next one is fatal.
    Health().currentHealth = 10;
    engine::Collider& weapon = Attacker("Last", Eye().Position() + Eye().Forward() * 2.0f);
    HitPlayerWith(weapon);
    world.Step(2);  // the panel is shown, then the summary beside it
    ASSERT_TRUE(Manager().gameOver);
    ASSERT_TRUE(Manager().PauseMenu->ActiveSelf());
    EXPECT_TRUE(hud->summary->IsEnabled());
    EXPECT_EQ(hud->summaryLevel->text, "Reached level 1");
    EXPECT_EQ(hud->summaryKills->text, "Kills 1: 1 zombie");
    // The few extra frames around the ten seconds add only a fraction of a second, which rounding
    // down removes.
    EXPECT_EQ(hud->summaryTime->text, "Survived 0:10");
    // Level 1 does not beat the kept 7, so the line shows the old best with no mark of a new one.
    EXPECT_EQ(hud->summaryBest->text, "Best level here: 7");
    EXPECT_FALSE(hud->crosshair->IsEnabled());

    RunFor(5.0);
    EXPECT_EQ(hud->summaryTime->text, "Survived 0:10") << "the clock stops at game over";
    EXPECT_EQ(Problems(), "");
}

TEST_F(Hud, WithNoKeptBestTheSummarySaysSo) {
    Health().currentHealth = 10;
    engine::Collider& weapon = Attacker("Last", Eye().Position() + Eye().Forward() * 2.0f);
    HitPlayerWith(weapon);
    world.Step(2);
    EXPECT_TRUE(hud->summary->IsEnabled());
    // The plain fixture sets no best-level source, and a missing best is shown as a dash, not as 0
    // or as the level just reached.
    EXPECT_EQ(hud->summaryBest->text, "Best level here: \u2014");
    EXPECT_EQ(hud->summaryKills->text, "Kills 0");
}

TEST(RunSummary, LinesReadAsAPlayerWouldSayThem) {
    struct Case {
        const char* what;
        game::RunStats stats;
        game::SummaryLines lines;
    };
    game::RunStats mixed;
    mixed.level = 12;
    // One count for each kind of enemy. Kinds with a count of 0 are left out of the list, while
    // the total covers them all: 18 + 1 + 2 + 1 = 22.
    mixed.kills = {18, 1, 0, 2, 1, 0};
    // 272.9 s is 4 minutes and 32.9 seconds. The fraction is dropped, giving 4:32.
    mixed.seconds = 272.9;
    mixed.keptBest = 9;
    game::RunStats shortRun;
    shortRun.seconds = 7.999;
    shortRun.keptBest = 4;
    game::RunStats longRun;
    longRun.level = 4;
    longRun.kills = {0, 0, 0, 0, 0, 1};
    // 3600 + 120 + 3 seconds. From an hour up, the minutes are padded to two digits: 1:02:03.
    longRun.seconds = 3723.0;
    // Equal to the level reached. Only a higher level counts as a new best.
    longRun.keptBest = 4;
    const Case cases[] = {
        {"a new best, kinds in the manager's order, singular and plural",
         mixed,
         {"Reached level 12", "Kills 22: 18 zombies, 1 wolf, 2 bulls, 1 devil", "Survived 4:32",
          "Best level here: 12 (new best)"}},
        {"no kills, seconds round down, an older best stays",
         shortRun,
         {"Reached level 1", "Kills 0", "Survived 0:07", "Best level here: 4"}},
        {"hours, a tie is not a new best",
         longRun,
         {"Reached level 4", "Kills 1: 1 helicopter", "Survived 1:02:03", "Best level here: 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const game::SummaryLines lines = game::FormatSummary(c.stats);
        EXPECT_EQ(lines.level, c.lines.level);
        EXPECT_EQ(lines.kills, c.lines.kills);
        EXPECT_EQ(lines.time, c.lines.time);
        EXPECT_EQ(lines.best, c.lines.best);
    }
    EXPECT_EQ(game::FormatDuration(-3.0), "0:00");
    // NaN needs its own case, since every ordered comparison with it is false and a plain test for
    // negative values lets it through.
    EXPECT_EQ(game::FormatDuration(std::nan("")), "0:00");
}

// The HUD reads play and never steers it: the bot's run is the same, frame for frame, with the
// HUD and without it.
TEST(HudInPlay, ARunIsTheSameWithAndWithoutTheHud) {
    // 3600 frames of 1/60 s make one minute of play.
    constexpr int kFrames = 60 * 60;
    // Plays one run in a world of its own and returns a hash of the state after every frame. World
    // and bot get the same seed in both runs, so the HUD is the only thing that differs.
    auto play = [](bool withHud, int& markerSounds) {
        // The manager slot is static and outlives a world. It is emptied before and after each run
        // so that the second does not begin with the first one's manager.
        game::GameManager::instance = {};
        engine::WorldOptions options = test::Options();
        options.seed = 11;
        test::HeadlessWorld world(options);
        EXPECT_TRUE(world.Scenes().LoadSceneNow("Map2"));
        // Switched off, not hidden: whether an object is shown is part of the state hashed.
        if (!withHud) {
            world.Find("CombatHud")->GetComponent<game::CombatHud>()->SetEnabled(false);
            // The channel is switched off along with the HUD, so in this run hits are not even
            // collected.
            world.Find("CombatHud")->GetComponent<game::HudEvents>()->SetEnabled(false);
        }
        game::AutoPlayer bot(11);
        std::vector<std::uint64_t> hashes;
        for (int i = 0; i < kFrames; ++i) {
            // The bot acts first, then the frame plays out its input, then the result is hashed.
            // Both runs must keep this order for their frames to be comparable.
            bot.Drive(world);
            world.Frame(1.0 / 60.0);
            hashes.push_back(game::GameStateHash(world));
        }
        markerSounds = static_cast<int>(
            world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::PlayOneShot, game::kHitMarkerSound) +
            world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::PlayOneShot, game::kKillMarkerSound));
        game::GameManager::instance = {};
        return hashes;
    };
    int withSounds = 0, withoutSounds = 0;
    const std::vector<std::uint64_t> with = play(true, withSounds);
    const std::vector<std::uint64_t> without = play(false, withoutSounds);
    // Without this, equal hashes would prove little: they would also match if the HUD had never
    // reacted to anything.
    EXPECT_GT(withSounds, 0) << "the bot's hits reached the HUD";
    EXPECT_EQ(withoutSounds, 0);
    ASSERT_EQ(with.size(), without.size());
    // Stops at the first difference, since one changed frame usually makes all later ones differ
    // and only the first tells where the runs split.
    for (std::size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i]) FAIL() << "the runs part at frame " << i;
}

}  // namespace
