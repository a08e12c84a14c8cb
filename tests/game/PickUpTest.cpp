/*
 * Checks how a weapon pick-up is swapped into the player's inventory, using a small scene written
 * as JSON. The Armoury fixture installs a manager, builds the scene and steps once so that the
 * pick-ups register; the tests then mostly call Touched directly with a chosen toucher, leaving
 * physics out. A touch looks up the weapon record by the pick-up's itemID, compares its kind with
 * the toucher's tag, and reports to the manager's destroyedWeapons whether or not the weapon is
 * taken. The inventory refreshes its slots from the active weapons' tags on each step, so some
 * results are checked both before and after one. The last test sends a held weapon through a real
 * trigger.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameTest.h"
#include "game/player/PlayerPickUp.h"
#include "support/TestWorld.h"

namespace {

using engine::GameObject;
using game::PlayerPickUp;

// Held: Rifle (primary) and Pistol (secondary). Stowed: Shotgun (primary, record 1), Uzi
// (secondary, record 2), Magnum (record 3, whose itemID says 4). One pick-up per record.
constexpr const char* kArmoury = R"({"objects": [
  {"name": "Player", "children": [
    {"name": "Rifle", "tag": "primary"},
    {"name": "Shotgun", "tag": "primary", "active": false},
    {"name": "Pistol", "tag": "secondary"},
    {"name": "Uzi", "tag": "secondary", "active": false},
    {"name": "Magnum", "tag": "secondary", "active": false}]},
  {"name": "Manager", "components": [
    {"type": "BigDataItem", "weapons": [
      {"itemID": 0, "weaponType": 1, "weaponObject": "Player/Rifle"},
      {"itemID": 1, "weaponType": 1, "weaponObject": "Player/Shotgun"},
      {"itemID": 2, "weaponType": 2, "weaponObject": "Player/Uzi"},
      {"itemID": 4, "weaponType": 2, "weaponObject": "Player/Magnum"}]},
    {"type": "PlayerInventory", "WeaponSlot": ["Player/Rifle", "Player/Pistol"]}]},
  {"name": "PickUp1", "components": [{"type": "PlayerPickUp", "gamemanager": "Manager"}, {"type": "ItemID", "itemID": 1}]},
  {"name": "PickUp2", "components": [{"type": "PlayerPickUp", "gamemanager": "Manager"}, {"type": "ItemID", "itemID": 2}]},
  {"name": "PickUp3", "components": [{"type": "PlayerPickUp", "gamemanager": "Manager"}, {"type": "ItemID", "itemID": 3}]},
  {"name": "PickUp9", "components": [{"type": "PlayerPickUp", "gamemanager": "Manager"}, {"type": "ItemID", "itemID": 9}]}
]})";

struct Armoury : test::HeadlessWorld {
    // Initialised before the constructor body runs, so the manager exists by the time the pick-ups
    // start and register with it.
    game::GameManager& manager = test::StandInManager(*this);
    Armoury() {
        const std::string error = test::Build(*this, kArmoury);
        EXPECT_EQ(error, "");
        for (const char* path : {"Player", "Player/Rifle", "Player/Shotgun", "Player/Pistol", "Player/Uzi",
                                 "Player/Magnum", "Manager", "PickUp1", "PickUp2", "PickUp3", "PickUp9"})
            objects[path] = &test::Object(*this, path);
        Step();  // the pick-ups start and register
    }
    ~Armoury() { game::GameManager::instance.Reset(); }  // no stale manager for later tests
    std::map<std::string, GameObject*> objects;          // found while all roots are shown
    // A path missing from the constructor's list makes at() throw, so a new object in the scene
    // must be added there too.
    GameObject& O(const std::string& path) { return *objects.at(path); }
    // The id is the number in the object's name, which the scene keeps equal to its itemID: 1, 2,
    // 3 or 9.
    PlayerPickUp& PickUp(int id) { return *O("PickUp" + std::to_string(id)).GetComponent<PlayerPickUp>(); }
    std::vector<engine::Ref<GameObject>>& Slots() {
        return O("Manager").GetComponent<game::PlayerInventory>()->WeaponSlot;
    }
    // Reads the object's own flag, not its parents', so it tells which weapon was switched rather
    // than what can be seen.
    bool Shown(const std::string& path) { return O(path).ActiveSelf(); }
};

TEST(PickUp, EveryPickUpRegistersOnceWhenItStartsAndFindsTheDatabase) {
    Armoury a;
    // PickUp1, 2, 3 and 9 register in scene order, which puts PickUp1 at index 0.
    ASSERT_EQ(a.manager.spawnWeapons.size(), 4u);
    EXPECT_EQ(a.manager.spawnWeapons[0].Get(), &a.PickUp(1));
    // More frames would expose a pick-up that registers on each update instead of once at its
    // start.
    a.Step(5);
    EXPECT_EQ(a.manager.spawnWeapons.size(), 4u);
    EXPECT_EQ(a.PickUp(2).database.Get(), &test::Get<game::BigDataItem>(a, "Manager"));
    EXPECT_EQ(a.PickUp(2).inventory.Get(), &test::Get<game::PlayerInventory>(a, "Manager"));
}

TEST(PickUp, APrimaryWeaponTakesAPrimaryPickUpIntoSlotZeroInOneTouch) {
    Armoury a;
    // Rifle is tagged primary and record 1 has weaponType 1, so the kinds match and the swap goes
    // ahead.
    a.PickUp(1).Touched(a.O("Player/Rifle"));
    ASSERT_EQ(a.manager.destroyedWeapons.size(), 1u);
    EXPECT_EQ(a.manager.destroyedWeapons[0].Get(), &a.PickUp(1));
    // All within the touch: old weapon away, new one out, pick-up gone.
    EXPECT_FALSE(a.Shown("Player/Rifle"));
    EXPECT_TRUE(a.Shown("Player/Shotgun"));
    EXPECT_FALSE(a.Shown("PickUp1"));
    EXPECT_EQ(a.Slots()[0].Get(), &a.O("Player/Shotgun"));
    // The step lets the inventory search by tag. Rifle is hidden by now, so Shotgun is the active
    // primary it finds.
    a.Step();
    EXPECT_EQ(a.Slots()[0].Get(), &a.O("Player/Shotgun"));  // found again by its tag
    EXPECT_EQ(a.Slots()[1].Get(), &a.O("Player/Pistol"));   // the other slot untouched
}

TEST(PickUp, ASecondaryWeaponTakesASecondaryPickUpIntoSlotOne) {
    Armoury a;
    a.PickUp(2).Touched(a.O("Player/Pistol"));
    EXPECT_FALSE(a.Shown("Player/Pistol"));
    EXPECT_TRUE(a.Shown("Player/Uzi"));
    EXPECT_FALSE(a.Shown("PickUp2"));
    EXPECT_TRUE(a.Shown("Player/Rifle"));
    a.Step();
    EXPECT_EQ(a.Slots()[1].Get(), &a.O("Player/Uzi"));
    EXPECT_EQ(a.manager.destroyedWeapons.size(), 1u);
}

TEST(PickUp, UntakeableTouchesReportOrNotAndChangeNothing) {
    struct Case {
        const char* what;
        int pickUp;
        const char* toucher;
        int touches;
        // Expected entries in destroyedWeapons. A refused touch by a tagged weapon still adds one
        // each time, so three touches give three, while the untagged body adds none.
        std::size_t reports;
    };
    // Each row fails for one reason. Pistol matches the kind of record 3, so only its itemID of 4
    // stands in the way; id 9 lies past the last index, 3, and must not log an error either.
    const Case cases[] = {
        {"a secondary pick-up touched by the primary weapon", 2, "Player/Rifle", 3, 3},
        {"a primary pick-up touched by the secondary weapon", 1, "Player/Pistol", 1, 1},
        {"a record whose itemID is not its position", 3, "Player/Pistol", 1, 1},
        {"the player's body", 1, "Player", 2, 0},
        {"an id beyond the database", 9, "Player/Rifle", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so reports and slots start from the same state.
        Armoury a;
        for (int i = 0; i < c.touches; ++i) a.PickUp(c.pickUp).Touched(a.O(c.toucher));
        EXPECT_EQ(a.manager.destroyedWeapons.size(), c.reports);
        EXPECT_TRUE(a.Shown("PickUp" + std::to_string(c.pickUp)));
        EXPECT_TRUE(a.Shown("Player/Rifle"));
        EXPECT_TRUE(a.Shown("Player/Pistol"));
        for (const char* stowed : {"Player/Shotgun", "Player/Uzi", "Player/Magnum"}) EXPECT_FALSE(a.Shown(stowed));
        EXPECT_EQ(a.Slots()[0].Get(), &a.O("Player/Rifle"));
        EXPECT_EQ(a.Slots()[1].Get(), &a.O("Player/Pistol"));
        EXPECT_EQ(a.Log().Count(engine::LogLevel::Error), 0);
    }
}

TEST(PickUp, InventoryEmptiesASlotWithNoActiveWeaponOfItsTag) {
    Armoury a;
    a.O("Player/Pistol").SetActive(false);
    // Pistol was the one active secondary, so this step's search finds none and clears slot 1.
    a.Step();
    EXPECT_TRUE(a.Slots()[1].IsEmpty());
    EXPECT_EQ(a.Slots()[0].Get(), &a.O("Player/Rifle"));
    // An empty slot is filled by a pick-up without anything to put away.
    a.PickUp(2).Touched(a.O("Player/Magnum"));
    // Magnum is stowed itself, yet its tag is enough to make it a secondary toucher. The weapon
    // that comes out is Uzi, from record 2.
    EXPECT_TRUE(a.Shown("Player/Uzi"));
    EXPECT_EQ(a.Slots()[1].Get(), &a.O("Player/Uzi"));
    EXPECT_EQ(a.Log().Count(engine::LogLevel::Error), 0);
}

TEST(PickUp, ABadWeaponRecordIsALoadErrorNamingTheField) {
    test::HeadlessWorld world;
    // The key weaponTyp is misspelt on purpose; the message must name both the component's field
    // and the unknown key.
    const std::string error = test::Build(world, R"({"objects": [{"name": "Manager", "components": [
        {"type": "BigDataItem", "weapons": [{"itemID": 0, "weaponTyp": 1, "weaponObject": null}]}]}]})");
    EXPECT_NE(error.find("BigDataItem.weapons"), std::string::npos) << error;
    EXPECT_NE(error.find("weaponTyp"), std::string::npos) << error;
    // A failed build must not leave a half-made Manager in the world.
    EXPECT_EQ(world.Find("Manager"), nullptr);
}

TEST(PickUp, TheShippedTemplateIsTakenByAHeldWeaponEnteringItsTrigger) {
    Armoury a;
    engine::Ref<GameObject> pickUp = a.Instantiate("WeaponPickUp", {0, 0, 5}, engine::math::kIdentity);
    ASSERT_TRUE(pickUp);
    // The per-instance parts an arena adds to each copy.
    pickUp->AddComponent<game::ItemID>().itemID = 1;
    // Set before the next step, because the pick-up finds its database and inventory through this
    // object when it starts.
    pickUp->AddComponent<PlayerPickUp>().gamemanager = &a.O("Manager");
    // The held rifle moves with the player's kinematic body.
    GameObject& rifle = a.O("Player/Rifle");
    rifle.AddComponent<engine::SphereCollider>().radius = 0.3f;
    // Kinematic, so gravity and contacts do not move the rifle and the loop below alone decides
    // where it is.
    rifle.AddComponent<engine::Rigidbody>().isKinematic = true;
    a.Step();
    // The scene's four pick-ups and this new one.
    EXPECT_EQ(a.manager.spawnWeapons.size(), 5u);
    // Moves the rifle 0.1 units a frame along z, from 0 to at most 5.9, past the pick-up at 5. It
    // ends as soon as the pick-up hides, so a miss fails the checks below instead of looping on.
    for (int i = 0; i < 60 && pickUp->ActiveSelf(); ++i) {
        rifle.GetTransform().SetPosition({0, 0.5f, static_cast<float>(i) * 0.1f});
        a.Step();
    }
    EXPECT_FALSE(pickUp->ActiveSelf());
    EXPECT_TRUE(a.Shown("Player/Shotgun"));
    EXPECT_FALSE(rifle.ActiveSelf());
    EXPECT_EQ(a.manager.destroyedWeapons.size(), 1u);
}

}  // namespace
