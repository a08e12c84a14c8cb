// The shipped content played together: the player rig with its held weapons, the arenas' pick-ups
// and their weapon database, enemy blows on the rig, and the first wave of Map2 fought to level 2
// through the virtual input.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ArenaFixture.h"
#include "PlayerRig.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"
#include "game/enemies/EnemyHealth.h"
#include "game/player/PlayerPickUp.h"
#include "game/player/WeaponSelection.h"
#include "game/weapons/Firearms.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Throws on a wrong path, so the test stops with the full path in the message instead of going on
// with a null transform.
GameObject& Under(GameObject& root, const std::string& path) {
    engine::Transform* t = root.GetTransform().Find(path);
    if (!t) throw std::runtime_error("no object " + root.Name() + "/" + path);
    return t->GetGameObject();
}

// The live cameras the view may look through: exactly one, the shown weapon's.
std::vector<GameObject*> ViewCameras(engine::World& world) {
    std::vector<GameObject*> out;
    for (engine::Camera* c : world.Render().Cameras())
        if (c->GetGameObject().CompareTag("MainCamera")) out.push_back(&c->GetGameObject());
    return out;
}

// Adds shortcuts to the arena fixture for the player, the held weapons and the virtual buttons.
// The accessors look objects up anew on each call, so they stay right when a test loads a second
// arena.
class Play : public test::Arena {
protected:
    GameObject& Player() { return Object("Player"); }
    GameObject& Held(const std::string& name) { return Under(Player(), name); }
    game::PlayerHealth& Health() { return *Player().GetComponent<game::PlayerHealth>(); }
    game::PlayerInventory& Inventory() { return *Object("GameManager").GetComponent<game::PlayerInventory>(); }
    // One frame down and one frame up: the release gets a step of its own so that the next Press
    // counts as a new one. Two frames have passed when this returns.
    void Press(const char* button) {
        world.VirtualInput().SetButtonDown(button);
        world.Step();
        world.VirtualInput().SetButtonUp(button);
        world.Step();
    }
};

TEST_F(Play, EveryPickUpOfBothArenasStandsForAWeaponOfThePlayersRig) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        // Cleared before each load because the manager from the previous pass survives it, and
        // this pass must work with the one its own arena brings.
        game::GameManager::instance = {};
        game::GameManager& gm = Load(scene);
        // The manager outlives a scene load: read the one this arena brought.
        GameObject& manager = gm.GetGameObject();
        const auto* database = manager.GetComponent<game::BigDataItem>();
        ASSERT_TRUE(database);
        ASSERT_EQ(gm.Weapons.size(), 12u);
        for (const auto& pickUp : gm.Weapons) {
            SCOPED_TRACE(pickUp->Name());
            const auto* pick = pickUp->GetComponent<game::PlayerPickUp>();
            const auto* item = pickUp->GetComponent<game::ItemID>();
            ASSERT_TRUE(pick && item);
            EXPECT_EQ(pick->gamemanager.Get(), &manager);
            // The itemID is used as an index below. The lower bound comes first because a negative
            // id would turn into a huge one in the cast to size_t.
            ASSERT_GE(item->itemID, 0);
            ASSERT_LT(item->itemID, static_cast<int>(database->weapons.size()));
            const game::ItemData& record = database->weapons[static_cast<std::size_t>(item->itemID)];
            EXPECT_EQ(record.itemID, item->itemID) << "a record off its position can never be taken";
            // Asserted rather than expected, since the checks that follow read through this
            // reference.
            ASSERT_TRUE(record.weaponObject);
            // Takeable: the record's kind is the tag of the weapon it brings out, held on the rig.
            EXPECT_EQ(record.weaponObject->Tag(), record.weaponType == 1 ? "primary" : "secondary");
            EXPECT_TRUE(record.weaponObject->GetComponent<game::Firearm>());
            bool onRig = false;
            // Climbs from the weapon through its parents until there is none. The weapon is on the
            // rig if Player turns up anywhere on the way.
            for (const engine::Transform* t = &record.weaponObject->GetTransform(); t; t = t->Parent())
                onRig = onRig || &t->GetGameObject() == &Player();
            EXPECT_TRUE(onRig);
        }
    }
}

TEST_F(Play, TheRigShowsOneWeaponAndOneViewAndSwitchesWithTheVirtualButtons) {
    Load("Map2");
    // Gives the rig a frame to settle on one shown weapon before the cameras are counted.
    world.Step();
    ASSERT_EQ(ViewCameras(world).size(), 1u);
    EXPECT_EQ(ViewCameras(world)[0], &Held("Arms/Primary/Rifle/GunCamera"));
    EXPECT_EQ(Inventory().WeaponSlot[0].Get(), &Held("Arms/Primary/Rifle"));
    EXPECT_FALSE(Inventory().WeaponSlot[1]) << "the handgun is put away";

    Press("secondary");
    // Still one: the handgun's camera must replace the rifle's, since two live views would compete
    // for the screen.
    ASSERT_EQ(ViewCameras(world).size(), 1u);
    EXPECT_EQ(ViewCameras(world)[0], &Held("Arms/Secondary/Handgun/GunCamera"));
    EXPECT_FALSE(Held("Arms/Primary/Rifle").ActiveInHierarchy());
    EXPECT_EQ(Inventory().WeaponSlot[1].Get(), &Held("Arms/Secondary/Handgun"));
    // The slots follow the weapons that are shown, not those the player owns, so putting the rifle
    // away empties slot 0.
    EXPECT_FALSE(Inventory().WeaponSlot[0]);

    // Aiming zooms the view itself.
    const float before = world.Render().MainCamera()->fieldOfView;
    Press("Aiming");
    EXPECT_LT(world.Render().MainCamera()->fieldOfView, before);
    EXPECT_EQ(Problems(), "");
}

// The aim buttons are the arena's own objects, bound by each arena into every weapon of the rig:
// aiming in hides "Aiming" and shows "NotAiming", aiming out swaps them back.
TEST_F(Play, TheArenasAimButtonsSwapAsTheHeldWeaponAimsInAndOut) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        game::GameManager::instance = {};
        Load(scene);
        GameObject& aiming = Under(Object("Canvas"), "Aiming");
        GameObject& notAiming = Under(Object("Canvas"), "NotAiming");
        std::vector<game::Firearm*> weapons;
        // The true includes inactive objects. Without it the weapons that are put away would be
        // left out and the count would fall short of seven.
        Player().GetComponentsInChildren(weapons, true);
        ASSERT_EQ(weapons.size(), 7u);
        for (const game::Firearm* w : weapons) {
            EXPECT_EQ(w->Aiming.Get(), &aiming) << w->Name();
            EXPECT_EQ(w->notAiming.Get(), &notAiming) << w->Name();
        }
        EXPECT_TRUE(aiming.ActiveSelf());
        EXPECT_FALSE(notAiming.ActiveSelf());
        Press("Aiming");
        EXPECT_FALSE(aiming.ActiveSelf());
        EXPECT_TRUE(notAiming.ActiveSelf());
        // Aiming out has a button of its own; pressing Aiming again is not what brings the first
        // button back.
        Press("NotAiming");
        EXPECT_TRUE(aiming.ActiveSelf());
        EXPECT_FALSE(notAiming.ActiveSelf());
        EXPECT_EQ(Problems(), "");
    }
}

// A pick-up shown right where the held weapon reaches, as the director would show it.
struct TouchCase {
    const char* name;
    bool switchToSecondary;  // the handgun in hand instead of the rifle
    // Both cases touch the same pick-up, a primary weapon, so it goes to the rifle and is refused
    // to the handgun.
    bool taken;
};

TEST_F(Play, TouchingAShownPickUpWithTheHeldWeaponTakesItIntoItsSlot) {
    for (const TouchCase c : {TouchCase{"rifle in hand", false, true}, TouchCase{"handgun in hand", true, false}}) {
        SCOPED_TRACE(c.name);
        game::GameManager::instance = {};
        game::GameManager& gm = Load("Map2");
        world.Step();
        // The rig starts with the rifle in hand, so only the handgun case has to switch.
        if (c.switchToSecondary) Press("secondary");
        GameObject& pickUp = *gm.Weapons[0];  // item 1: the shotgun
        GameObject& shotgun = Held("Arms/Primary/Shotgun");
        const Vec3 body = Player().GetTransform().Position();
        // Moved while still hidden, so that it cannot be touched at the place where the arena put
        // it.
        pickUp.GetTransform().SetPosition({body.x, 0.0f, body.z + 1.4f});  // the barrel reaches it, the body does not
        pickUp.SetActive(true);
        world.Step(3);

        // The arena's other eleven pick-ups stay hidden and have not registered.
        ASSERT_EQ(gm.spawnWeapons.size(), 1u) << "the pick-up registers when first shown";
        // At least one, not exactly one: a refused pick-up stays in place and may report several
        // touches over the three frames.
        EXPECT_GE(gm.destroyedWeapons.size(), 1u) << "a held weapon touched it";
        EXPECT_EQ(pickUp.ActiveSelf(), !c.taken);
        EXPECT_EQ(shotgun.ActiveSelf(), c.taken);
        EXPECT_EQ(Held("Arms/Primary/Rifle").ActiveSelf(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(Inventory().WeaponSlot[0].Get(), &shotgun);
            // Switching away and back brings out the weapon taken, not the one it replaced.
            Press("secondary");
            // Coming back to primary has to follow the updated slot. A rig that remembered its
            // starting weapon would bring out the rifle here.
            Press("primary");
            EXPECT_TRUE(shotgun.ActiveInHierarchy());
            EXPECT_FALSE(Held("Arms/Primary/Rifle").ActiveInHierarchy());
            ASSERT_EQ(ViewCameras(world).size(), 1u);
            EXPECT_EQ(ViewCameras(world)[0], &Under(shotgun, "GunCamera"));
        }
        EXPECT_EQ(Problems(), "");
    }
}

TEST_F(Play, AZombiesBlowReachesTheRigAndCostsTenHealth) {
    game::GameManager& gm = Load("Map2");
    RunFor(2.5);  // past the rig's first cool-down
    ASSERT_EQ(Health().CurrentHealth(), 100);
    const Vec3 body = Player().GetTransform().Position();
    // The zombie stands 1.5 units ahead of the player along z, and half a turn makes it look back
    // at them.
    const engine::Quat facing = engine::math::Euler({0.0f, 180.0f, 0.0f});
    auto zombie = world.Instantiate("Zombie", {body.x, 0.0f, body.z + 1.5f}, facing);
    ASSERT_TRUE(zombie);
    // Counted before the zombie acts, so the difference below holds only the sounds of this blow.
    const int hurt = Plays("PlayerHurt");
    // Waits up to ten seconds and stops on the first frame with lost health, so a second blow
    // cannot blur the 90 expected below.
    const int frame = test::FramesUntil(
        world, [&] { return Health().CurrentHealth() < 100; }, 600);
    ASSERT_GT(frame, 0) << "the zombie never landed a blow";
    EXPECT_EQ(Health().CurrentHealth(), 90);
    EXPECT_EQ(Plays("PlayerHurt") - hurt, 1);
    EXPECT_FALSE(gm.gameOver);
    EXPECT_EQ(Problems(), "");
}

TEST(HeldWeapons, ABulletThroughTheHeldWeaponCostsOneHitAndTheRigsOwnFireCostsNone) {
    test::PlayerRig rig;
    rig.world.Step(60);
    GameObject& rifle = Under(*rig.body, "Arms/Primary/Rifle");
    // Taken after a second of frames, so any settling of the rig at the start is not mistaken for
    // a shove.
    const Vec3 start = rig.body->GetTransform().Position();

    // A full magazine and more: the bullets leave clear of the rifle and the body stays put.
    rig.world.VirtualInput().SetButtonDown("Fire");
    // Four seconds of held fire, enough to empty the magazine. The ammo count then drops below
    // zero, which the check below takes as proof that every round was fired.
    rig.world.Step(240);
    rig.world.VirtualInput().SetButtonUp("Fire");
    rig.world.Step(10);
    EXPECT_LT(rifle.GetComponent<game::Firearm>()->currentAmmo, 0);
    EXPECT_EQ(rig.Health().CurrentHealth(), 100);
    const Vec3 now = rig.body->GetTransform().Position();
    // Measures x and z only; a change in height does not count as being shoved.
    EXPECT_LT(std::hypot(now.x - start.x, now.z - start.z), 0.01f) << "the held weapon shoved its body";

    // A stray bullet flying back into the rifle.
    const Vec3 muzzle = rifle.GetTransform().TransformPoint({0.0f, 0.0f, 0.4f});
    // One unit beyond the muzzle along the barrel. At 10 units a second the bullet covers that in
    // about six frames, so the 30 stepped below leave ample time.
    const Vec3 ahead = muzzle + rifle.GetTransform().Forward() * 1.0f;
    auto bullet = rig.world.Instantiate("Bullet", ahead, engine::math::LookRotation(-rifle.GetTransform().Forward()));
    bullet->GetComponent<engine::Rigidbody>()->SetVelocity(-rifle.GetTransform().Forward() * 10.0f);
    rig.world.Step(30);
    // The reference turns empty once the bullet object is destroyed.
    EXPECT_FALSE(bullet) << "the bullet is spent on the weapon";
    // Ten health and one sound: a bullet that meets the weapon must not be charged a second time
    // for the body behind it.
    EXPECT_EQ(rig.Health().CurrentHealth(), 90);
    EXPECT_EQ(rig.HurtSounds(), 1);
}

// Turns the player toward `target` through the look pad's axes, as a thumb on it would.
void Aim(engine::World& world, GameObject& arms, GameObject& spawn, Vec3 target) {
    // The wanted direction runs from the rifle's bullet spawn point, where shots begin, but it is
    // the arms' forward that gets turned toward it.
    const Vec3 want = glm::normalize(target - spawn.GetTransform().Position());
    const Vec3 have = arms.GetTransform().Forward();
    // With x before z, the yaw is measured from forward z toward x: straight ahead is 0 and (1, 0,
    // 0) is 90 degrees.
    const float yawError = glm::degrees(std::atan2(want.x, want.z) - std::atan2(have.x, have.z));
    // Brings the error into -180 to 180 so the turn takes the short way: from -170 to 170 the raw
    // error is 340, which becomes -20.
    const float wrapped = std::remainder(yawError, 360.0f);
    // Rounding can push a unit vector's y slightly past 1, where asin gives NaN; the clamps
    // prevent that.
    const float pitchError = glm::degrees(std::asin(std::clamp(want.y, -1.0f, 1.0f)) -
                                          std::asin(std::clamp(have.y, -1.0f, 1.0f)));
    // The push shrinks as the aim closes in: an error of 10 degrees gives 6, and anything beyond
    // about 67 degrees is held at 40.
    world.VirtualInput().SetAxisValue("Mouse X", std::clamp(wrapped * 0.6f, -40.0f, 40.0f));
    world.VirtualInput().SetAxisValue("Mouse Y", std::clamp(pitchError * 0.6f, -40.0f, 40.0f));
}

// The nearest living zombie or wolf, by the centre of its body.
bool NearestEnemy(engine::World& world, Vec3 from, Vec3& out) {
    // Larger than any distance in an arena, so it doubles as the sign that nothing was found.
    float best = 1e9f;
    for (const char* tag : {"Target", "Wolf"}) {
        std::vector<GameObject*> found;
        world.FindObjectsWithTag(tag, found);
        for (GameObject* e : found) {
            const auto* health = e->GetComponent<game::GroundEnemyHealth>();
            // A dead enemy can still be found by its tag, and aiming at it would waste the shots
            // meant for the living.
            if (!health || !health->IsAlive()) continue;
            // The middle of the collider's bounds gives a point inside the body, whereas an
            // object's own position may lie at its feet.
            const Vec3 centre = e->GetComponent<engine::Collider>()->GetBounds().center;
            const float d = glm::length(centre - from);
            // The comma keeps both assignments under the condition, so distance and point change
            // together.
            if (d < best) best = d, out = centre;
        }
    }
    // When this is false, out has not been written and the caller must not aim at it.
    return best < 1e9f;
}

TEST_F(Play, Map2FirstWaveFoughtThroughTheVirtualInputRaisesTheLevel) {
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(engine::InputScript::Load(HORDE_TEST_FIXTURES "/integrate/map2_first_wave.txt", script, error))
        << error;
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Map2")) << Problems();
    // Both references are kept for the whole fight, which works because the loop stays in this
    // scene and the rifle stays the weapon aimed with.
    GameObject& arms = Under(Player(), "Arms");
    GameObject& spawn = Under(Player(), "Arms/Primary/Rifle/BulletSpawnPoint");
    const Vec3 start = Player().GetTransform().Position();
    bool walked = false;
    // At most 5400 frames, or 90 seconds of play; reaching level 2 ends it sooner.
    for (int frame = 0; frame < 60 * 90; ++frame) {
        // The script goes first and the aim second, so the aim's values for the two look axes win
        // before the step reads them.
        script.ApplyNext(world);
        Vec3 target{0.0f};
        // Enemies are not sought before the first step. With no target both axes go back to zero,
        // otherwise the last push would keep turning the view.
        if (frame > 0 && NearestEnemy(world, arms.GetTransform().Position(), target)) Aim(world, arms, spawn, target);
        else world.VirtualInput().SetAxisValue("Mouse X", 0.0f), world.VirtualInput().SetAxisValue("Mouse Y", 0.0f);
        world.Step();
        const Vec3 at = Player().GetTransform().Position();
        // Stays true once the player has been more than one unit from the start, even if the
        // script later walks them back.
        walked = walked || std::hypot(at.x - start.x, at.z - start.z) > 1.0f;
        if (Manager().Level >= 2) break;
    }
    EXPECT_TRUE(walked) << "the script walks the player";
    EXPECT_LT(Under(Player(), "Arms/Primary/Rifle").GetComponent<game::Firearm>()->currentAmmo, 30)
        << "the rifle fired";
    // Tells a won wave from a loop that simply ran out of frames.
    EXPECT_EQ(Manager().Level, 2);
    EXPECT_EQ(Object("Canvas/LevelText").GetComponent<engine::Text>()->text, "Level2");
    EXPECT_FALSE(Manager().gameOver);
    EXPECT_GT(Health().CurrentHealth(), 0);
    EXPECT_EQ(Problems(), "");
}

}  // namespace
