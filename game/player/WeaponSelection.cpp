/*
 * Switches which of the held weapon objects is active, in two independent ways. Weaponswitch
 * toggles a primary and a secondary from virtual buttons and records the choice in weaponSelected,
 * which Update compares before calling SwapWeapon. weaponEquip reads number keys, and changeWep
 * hides the whole list before showing one entry.
 */
#include "game/player/WeaponSelection.h"

#include <fmt/format.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"

namespace game {

const engine::TypeInfo& Weaponswitch::Reflect() {
    static const auto info = engine::TypeInfo::For<Weaponswitch>("Weaponswitch")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("weaponSelected", &Weaponswitch::weaponSelected)
                                 .Field("primary", &Weaponswitch::primary)
                                 .Field("secondary", &Weaponswitch::secondary)
                                 .Operation("SwapWeapon", &Weaponswitch::SwapWeapon);
    return info;
}

const engine::TypeInfo& weaponEquip::Reflect() {
    static const auto info = engine::TypeInfo::For<weaponEquip>("weaponEquip")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("weps", &weaponEquip::weps)
                                 .Operation("changeWep", &weaponEquip::changeWep)
                                 .Operation("disableAll", &weaponEquip::disableAll);
    return info;
}

void Weaponswitch::Start() {
    // Puts the objects in line with weaponSelected's default of 1, whatever active state they
    // began with.
    primary->SetActive(true);
    secondary->SetActive(false);
}

void Weaponswitch::Update() {
    engine::VirtualInput& input = World().VirtualInput();
    // A "primary" press hides any "secondary" press of the same frame.
    if (input.GetButtonDown("primary")) {
        if (weaponSelected != 1) SwapWeapon(1);
    } else if (input.GetButtonDown("secondary") && weaponSelected != 2) {
        SwapWeapon(2);
    }
}

void Weaponswitch::SwapWeapon(int weaponType) {
    // weaponSelected changes together with the two objects, because Update relies on it to skip a
    // press for the weapon already shown.
    if (weaponType == 2) {
        primary->SetActive(false);
        secondary->SetActive(true);
        weaponSelected = 2;
    } else if (weaponType == 1) {
        primary->SetActive(true);
        secondary->SetActive(false);
        weaponSelected = 1;
    }
}

void weaponEquip::Update() {
    static constexpr engine::Key kKeys[] = {engine::Key::Alpha1, engine::Key::Alpha2, engine::Key::Alpha3};
    const engine::Input& input = World().Input();
    // Key 1 gives i = 0 and so calls changeWep(1); key 3 therefore needs at least four entries.
    // Entry 0 has no key. With two keys pressed in one frame, the higher one is shown last and
    // wins.
    for (int i = 0; i < 3; ++i)
        if (input.GetKeyDown(kKeys[i])) changeWep(i + 1);
}

void weaponEquip::changeWep(int seq) {
    // A short list keeps the weapon in hand rather than leaving the player with none.
    if (seq < 0 || static_cast<std::size_t>(seq) >= weps.size()) {
        World().Log().WarningOnce(fmt::format("weaponEquip.weps {} {}", GetGameObject().Path(), seq),
                                  fmt::format("weaponEquip on '{}': no entry {} in weps ({} entries)",
                                              GetGameObject().Path(), seq, weps.size()));
        return;
    }
    // Hiding must come first, since the list it clears includes the entry about to be shown.
    disableAll();
    weps[static_cast<std::size_t>(seq)]->SetActive(true);
}

void weaponEquip::disableAll() {
    for (const engine::Ref<engine::GameObject>& w : weps) w->SetActive(false);
}

}  // namespace game
