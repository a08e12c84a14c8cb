#pragma once
// Which held weapon object is shown: `Weaponswitch` toggles a primary and a secondary with the
// virtual buttons "primary" and "secondary"; `weaponEquip` shows one of a list with keys 1 to 3.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace game {

class Weaponswitch final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    int weaponSelected = 1;  // 1 primary shown, 2 secondary shown
    engine::Ref<engine::GameObject> primary;
    engine::Ref<engine::GameObject> secondary;

    // 1 shows the primary, 2 the secondary; any other type changes nothing.
    void SwapWeapon(int weaponType);

protected:
    void Start() override;
    void Update() override;
};

class weaponEquip final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::vector<engine::Ref<engine::GameObject>> weps;  // keys 1 to 3 show entries 1 to 3

    void changeWep(int seq);
    void disableAll();

protected:
    void Update() override;
};

}  // namespace game
