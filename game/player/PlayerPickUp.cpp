/*
 * Lets an object tagged as the primary or secondary weapon take a new weapon by touching a
 * pick-up. The pick-up's ItemID gives an index into the database, and the record there must fit
 * the slot before the old object is hidden, the new one shown and the pick-up switched off.
 * Database and inventory are both fetched from the gamemanager object at start. The inventory
 * looks its two slots up again by tag in every Update, and the codec loads the weapon records from
 * data.
 */
#include "game/player/PlayerPickUp.h"

#include <fmt/format.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/flow/GameManager.h"

namespace engine {

// A database record is written as {"itemID": 3, "weaponType": 1, "weaponObject": "Player/Arms/Rifle"}.
template <>
struct FieldCodec<game::ItemData> {
    static constexpr const char* kName = "weapon record {itemID, weaponType, weaponObject}";
    static void Load(game::ItemData& out, const JsonValue& v, LoadContext& context) {
        if (!v.IsObject()) ThrowWrongKind(v, kName);
        // Starting from a fresh record gives a key left out of the data its default, not a value
        // from an earlier load.
        out = game::ItemData{};
        for (const auto& [key, value] : v.members) {
            if (key == "itemID") FieldCodec<int>::Load(out.itemID, value, context);
            else if (key == "weaponType") FieldCodec<int>::Load(out.weaponType, value, context);
            else if (key == "weaponObject") FieldCodec<Ref<GameObject>>::Load(out.weaponObject, value, context);
            else throw DataError(value.line, fmt::format("a weapon record has no field \"{}\"", key));
        }
    }
    static std::string Dump(const game::ItemData& d) {
        return fmt::format("{{itemID: {}, weaponType: {}, weaponObject: {}}}", d.itemID, d.weaponType,
                           FieldCodec<Ref<GameObject>>::Dump(d.weaponObject));
    }
    // Releases the object reference and leaves the two numbers as they are.
    static void Clear(game::ItemData& d) { d.weaponObject.Reset(); }
};

}  // namespace engine

namespace game {

const engine::TypeInfo& BigDataItem::Reflect() {
    static const auto info = engine::TypeInfo::For<BigDataItem>("BigDataItem")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("weapons", &BigDataItem::weapons);
    return info;
}

const engine::TypeInfo& ItemID::Reflect() {
    static const auto info =
        engine::TypeInfo::For<ItemID>("ItemID").Inherit(engine::Behaviour::Reflect()).Field("itemID", &ItemID::itemID);
    return info;
}

const engine::TypeInfo& PlayerInventory::Reflect() {
    static const auto info = engine::TypeInfo::For<PlayerInventory>("PlayerInventory")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("WeaponSlot", &PlayerInventory::WeaponSlot);
    return info;
}

const engine::TypeInfo& PlayerPickUp::Reflect() {
    static const auto info = engine::TypeInfo::For<PlayerPickUp>("PlayerPickUp")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("gamemanager", &PlayerPickUp::gamemanager)
                                 .Field("database", &PlayerPickUp::database)
                                 .Field("inventory", &PlayerPickUp::inventory);
    return info;
}

void PlayerInventory::Update() {
    // A scene may list fewer slots; both are always kept.
    if (WeaponSlot.size() < kSlots) WeaponSlot.resize(kSlots);
    // This overwrites what TakeInto stored, so from the next Update on the slot holds whatever the
    // tag lookup returns.
    WeaponSlot[0] = World().FindWithTag("primary");
    WeaponSlot[1] = World().FindWithTag("secondary");
}

void PlayerPickUp::Start() {
    GameManager::instance->RegisterWeapon(engine::Ref<PlayerPickUp>(this));
    // These lookups replace any values the two fields had before, and TakeInto relies on both, so
    // gamemanager must be set by now.
    database = gamemanager->GetComponent<BigDataItem>();
    inventory = gamemanager->GetComponent<PlayerInventory>();
}

void PlayerPickUp::OnTriggerEnter(engine::Collider& other) { Touched(other.GetGameObject()); }

void PlayerPickUp::Touched(engine::GameObject& toucher) {
    if (!toucher.CompareTag("primary") && !toucher.CompareTag("secondary")) return;  // the body, enemies
    const ItemID* item = GetGameObject().GetComponent<ItemID>();
    if (!item) throw engine::MissingReference(fmt::format("no ItemID on the pick-up '{}'", GetGameObject().Path()));
    const int id = item->itemID;
    if (toucher.CompareTag("primary")) {
        GameManager::instance->DestroyWeapons(engine::Ref<PlayerPickUp>(this));
        // Slot 0 accepts weapon type 1, and slot 1 below accepts type 2.
        TakeInto(0, 1, id);
    }
    if (toucher.CompareTag("secondary")) {
        GameManager::instance->DestroyWeapons(engine::Ref<PlayerPickUp>(this));
        TakeInto(1, 2, id);
    }
}

void PlayerPickUp::TakeInto(int slot, int weaponType, int id) {
    std::vector<ItemData>& records = database->weapons;
    // An id outside the database names no weapon: nothing to take, rather than a stray read.
    if (id < 0 || static_cast<std::size_t>(id) >= records.size()) {
        World().Log().WarningOnce(fmt::format("PlayerPickUp.itemID {} {}", GetGameObject().Path(), id),
                                  fmt::format("PlayerPickUp on '{}': item id {} is outside the weapon database "
                                              "({} records); it cannot be taken",
                                              GetGameObject().Path(), id, records.size()));
        return;
    }
    const ItemData& record = records[static_cast<std::size_t>(id)];
    // The id is both position and label: id 3 reads records[3], which must also carry itemID 3. If
    // that record has type 1, a touch by the secondary weapon asks for type 2 and takes nothing.
    if (record.weaponType != weaponType || record.itemID != id) return;
    // Checked before anything changes, so a broken record leaves the held weapon in hand.
    if (!record.weaponObject) throw engine::MissingReference(fmt::format("weapon record {} has no weapon object", id));
    std::vector<engine::Ref<engine::GameObject>>& slots = inventory->WeaponSlot;
    // A touch may come before the inventory's first Update. The list has to grow before held is
    // bound, because a resize can move the elements and leave the reference dangling.
    if (slots.size() < PlayerInventory::kSlots) slots.resize(PlayerInventory::kSlots);
    engine::Ref<engine::GameObject>& held = slots[static_cast<std::size_t>(slot)];
    // An empty slot has nothing to put away; the new weapon is still taken.
    if (!held.IsEmpty()) held->SetActive(false);
    // The old object is hidden before this and the new one shown after it, so a slot that already
    // holds the record's object still ends with it active.
    held = record.weaponObject;
    record.weaponObject->SetActive(true);
    // Last, so the returns and the throw above never reach it and only a completed swap uses up
    // the pick-up here.
    GetGameObject().SetActive(false);
}

}  // namespace game
