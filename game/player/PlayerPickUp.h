#pragma once
// Weapon pick-ups and the two-slot inventory: the weapon database, each pick-up's item id, the
// slots kept from the "primary"/"secondary" tags, and the pick-up that swaps a slot's weapon.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Collider;
}

namespace game {

// One weapon of the database; usable only where `itemID` equals its position in the list.
struct ItemData {
    int itemID = 0;
    int weaponType = 0;  // 1 primary, 2 secondary; any other value is never taken
    engine::Ref<engine::GameObject> weaponObject;
};

// The weapon database, looked up by position: the record for item id n is entry n.
class BigDataItem final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::vector<ItemData> weapons;
};

// The item id a pick-up object stands for.
class ItemID final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    int itemID = 0;
};

// The held weapon objects: entry 0 the primary slot, entry 1 the secondary one.
class PlayerInventory final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static constexpr int kSlots = 2;
    std::vector<engine::Ref<engine::GameObject>> WeaponSlot = std::vector<engine::Ref<engine::GameObject>>(kSlots);

protected:
    void Update() override;
};

// A weapon lying in the arena, taken by touching it with a held weapon of the same kind.
class PlayerPickUp final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> gamemanager;  // carries the BigDataItem and the PlayerInventory
    engine::Ref<BigDataItem> database;            // found on `gamemanager` at start
    engine::Ref<PlayerInventory> inventory;       // found on `gamemanager` at start

    void OnTriggerEnter(engine::Collider& other) override;
    // What a collider of `toucher` entering the trigger volume does.
    void Touched(engine::GameObject& toucher);

protected:
    void Start() override;

private:
    void TakeInto(int slot, int weaponType, int id);
};

}  // namespace game
