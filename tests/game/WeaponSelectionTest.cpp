/*
 * Drives the two weapon switchers through simulated input and checks which objects end up active.
 * Hands builds a small world from inline JSON, in which one component swaps a primary and a
 * secondary while the other shows one entry of a list. Press feeds virtual buttons and Keys feeds
 * the keyboard; each steps one frame with the input down and one with it released. The tests then
 * read the active flags, the selected number and the log.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "game/GameTest.h"
#include "game/player/WeaponSelection.h"
#include "support/TestWorld.h"

namespace {

using engine::Key;

struct Hands : test::HeadlessWorld {
    engine::GameObject* rifle = nullptr;
    engine::GameObject* pistol = nullptr;
    std::vector<engine::GameObject*> weps;
    game::Weaponswitch* switcher = nullptr;
    game::weaponEquip* equip = nullptr;
    // The objects are looked up by name after the build, and the closing Step lets the components
    // start, so each test begins with the rifle shown and the pistol hidden.
    Hands() {
        EXPECT_EQ(test::Build(*this, R"({"objects": [
          {"name": "Rifle"}, {"name": "Pistol"},
          {"name": "W0"}, {"name": "W1"}, {"name": "W2"}, {"name": "W3"},
          {"name": "Switch", "components": [{"type": "Weaponswitch", "primary": "Rifle", "secondary": "Pistol"}]},
          {"name": "Equip", "components": [{"type": "weaponEquip", "weps": ["W0", "W1", "W2", "W3"]}]}]})"),
                  "");
        rifle = Find("Rifle");
        pistol = Find("Pistol");
        for (const char* n : {"W0", "W1", "W2", "W3"}) weps.push_back(Find(n));
        switcher = Find("Switch")->GetComponent<game::Weaponswitch>();
        equip = Find("Equip")->GetComponent<game::weaponEquip>();
        Step();  // starts: the primary shown
    }
    // All the buttons go down before the one Step, so they count as presses of the same frame. The
    // second Step lets the release be seen; without it the next Press of the same button would not
    // be a new press.
    void Press(std::initializer_list<const char*> buttons) {
        for (const char* b : buttons) VirtualInput().SetButtonDown(b);
        Step();
        for (const char* b : buttons) VirtualInput().SetButtonUp(b);
        Step();
    }
    void Keys(std::initializer_list<Key> keys) {
        for (Key k : keys) Input().QueueKey(k, true);
        Step();
        for (Key k : keys) Input().QueueKey(k, false);
        Step();
    }
    // Reads the fixture's own list, not the component's, so the result keeps four entries even
    // after a test shortens equip->weps.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (auto* w : weps) out.push_back(w->ActiveSelf());
        return out;
    }
};

TEST(WeaponSelection, VirtualButtonsSwapPrimaryAndSecondary) {
    Hands h;
    EXPECT_TRUE(h.rifle->ActiveSelf());
    EXPECT_FALSE(h.pistol->ActiveSelf());
    h.Press({"secondary"});
    EXPECT_FALSE(h.rifle->ActiveSelf());
    EXPECT_TRUE(h.pistol->ActiveSelf());
    EXPECT_EQ(h.switcher->weaponSelected, 2);
    // A second press changes nothing, even when something else showed the rifle meanwhile.
    h.rifle->SetActive(true);
    // Weapon 2 is already selected, so this press does not hide the rifle again and both stay
    // visible.
    h.Press({"secondary"});
    EXPECT_TRUE(h.rifle->ActiveSelf());
    EXPECT_TRUE(h.pistol->ActiveSelf());
    h.Press({"primary"});
    EXPECT_TRUE(h.rifle->ActiveSelf());
    EXPECT_FALSE(h.pistol->ActiveSelf());
    EXPECT_EQ(h.switcher->weaponSelected, 1);
}

TEST(WeaponSelection, PrimaryPressedWithPrimaryShownHidesASecondaryPressOfTheSameFrame) {
    Hands h;
    h.Press({"primary", "secondary"});
    EXPECT_TRUE(h.rifle->ActiveSelf());
    EXPECT_FALSE(h.pistol->ActiveSelf());
    EXPECT_EQ(h.switcher->weaponSelected, 1);
    h.switcher->SwapWeapon(3);  // no such type
    EXPECT_TRUE(h.rifle->ActiveSelf());
    EXPECT_EQ(h.switcher->weaponSelected, 1);
}

TEST(WeaponSelection, NumberKeysShowOneEntryAndTheLastKeyOfAFrameWins) {
    struct Case {
        const char* what;
        std::initializer_list<Key> keys;
        std::vector<bool> shown;
    };
    // The key number is the list index, so Alpha1 shows W1 and not the first entry, W0.
    const Case cases[] = {
        {"1 shows entry 1, entry 0 hidden too", {Key::Alpha1}, {false, true, false, false}},
        {"2", {Key::Alpha2}, {false, false, true, false}},
        {"1 and 3 together leave 3", {Key::Alpha1, Key::Alpha3}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hands h;
        h.Keys(c.keys);
        EXPECT_EQ(h.Shown(), c.shown);
    }
}

TEST(WeaponSelection, AShortListKeepsTheWeaponInHandAndWarnsOnce) {
    Hands h;
    h.Keys({Key::Alpha1});
    // With two entries left the valid indices are 0 and 1, so Alpha3 asks for one past the end. W1
    // must stay shown, and the second press must not add another warning.
    h.equip->weps.resize(2);
    h.Keys({Key::Alpha3});
    h.Keys({Key::Alpha3});
    EXPECT_EQ(h.Shown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(h.Log().Count(engine::LogLevel::Warning), 1);
    EXPECT_EQ(h.Log().Count(engine::LogLevel::Error), 0);
}

}  // namespace
