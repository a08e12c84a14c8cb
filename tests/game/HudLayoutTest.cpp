// The shipped interfaces laid out at every listed screen, read from the interface's own rectangles
// (not the picture): nothing the game shows overlaps anything else unless listed here, all of it
// is on screen, controls stay in the safe area, and every touch target is at least 48 points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ArenaFixture.h"
#include "GameTest.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/HudLayout.h"
#include "game/frontend/SettingsMenu.h"
#include "game/weapons/Firearms.h"

namespace {

using engine::GameObject;
using engine::ScreenRect;

struct Screen {
    const char* name;
    float width, height;
    float pixelsPerPoint;  // phones are taken at their smallest: 360 points across the short side
    engine::UiInsets insets;
};

const Screen kLandscape[] = {
    {"1280x720 desktop", 1280, 720, 1, {}},
    {"1920x1080 desktop", 1920, 1080, 1, {}},
    {"2400x1080 phone", 2400, 1080, 3, {}},
    {"2400x1080 phone with a notch and a home bar", 2400, 1080, 3, {110, 0, 0, 60}},
    {"2400x1080 phone turned the other way", 2400, 1080, 3, {0, 0, 110, 60}},
    {"2732x2048 tablet", 2732, 2048, 2, {0, 48, 0, 40}},
    {"800x600 desktop", 800, 600, 1, {}},
};
const Screen kPortrait[] = {
    {"1080x2400 phone", 1080, 2400, 3, {}},
    {"1080x2400 phone with a notch and a home bar", 1080, 2400, 3, {0, 110, 0, 60}},
    {"2048x2732 tablet", 2048, 2732, 2, {48, 0, 40, 0}},
};

struct ControlSettings {
    float scale;
    bool mirrored;
    float hudScale = 1.0f;
};
const ControlSettings kControls[] = {
    {game::kMinControlScale, false},
    {game::kMaxControlScale, false},
    {game::kMinControlScale, true},
    {game::kMaxControlScale, true},
    {game::kMinControlScale, false, game::kMinHudScale},
    {game::kMinControlScale, false, game::kMaxHudScale},
    {game::kMaxControlScale, false, game::kMaxHudScale},
    {game::kMinControlScale, true, game::kMaxHudScale},
    {game::kMaxControlScale, true, game::kMaxHudScale},
};

bool Contains(const ScreenRect& outer, const ScreenRect& inner) {
    const float slack = 0.5f;
    return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack &&
           inner.min.x + inner.size.x <= outer.min.x + outer.size.x + slack &&
           inner.min.y + inner.size.y <= outer.min.y + outer.size.y + slack;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.min.x + a.size.x, b.min.x + b.size.x) - std::max(a.min.x, b.min.x);
    const float h = std::min(a.min.y + a.size.y, b.min.y + b.size.y) - std::max(a.min.y, b.min.y);
    return w > 0.5f && h > 0.5f;
}

bool IsAncestor(const GameObject& a, const GameObject& b) {
    for (const engine::Transform* t = b.GetTransform().Parent(); t; t = t->Parent())
        if (&t->GetGameObject() == &a) return true;
    return false;
}

// What the interface shows now, in draw order: images, sliders, texts with something to say and
// controls; a canvas's own object draws nothing.
struct Element {
    GameObject* object;
    ScreenRect rect;
    bool control;
};

std::vector<Element> Shown(engine::World& world) {
    std::vector<GameObject*> order;
    world.Ui().DrawOrder(order);
    std::vector<Element> out;
    for (GameObject* o : order) {
        if (o->GetComponent<engine::Canvas>()) continue;
        auto live = [](const engine::Behaviour* b) { return b && b->IsEnabled(); };
        const auto* text = o->GetComponent<engine::Text>();
        const bool control = live(o->GetComponent<engine::UiControl>());
        const bool drawn = live(o->GetComponent<engine::Image>()) || live(o->GetComponent<engine::Slider>()) ||
                           (live(text) && !text->GetText().empty());
        if (!control && !drawn) continue;
        Element e{o, {}, control};
        if (!world.Ui().GetScreenRect(*o, e.rect)) continue;
        out.push_back(e);
    }
    return out;
}

// The look pad lies under the buttons on purpose: what it does not reach of a finger, they take.
bool OverlapAllowed(const Element& a, const Element& b) {
    auto lookPad = [](const Element& e) { return e.object->GetComponent<engine::TouchPad>() != nullptr; };
    return lookPad(a) || lookPad(b) || IsAncestor(*a.object, *b.object) || IsAncestor(*b.object, *a.object);
}

// Checks what is shown on `screen` now. A panel over the whole screen covers what was drawn
// before it on purpose (pause, game over, the portrait notice): only what is drawn over the last
// such panel is seen, and checked.
void CheckLayout(engine::World& world, const Screen& screen, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<Element> shown = Shown(world);
    const ScreenRect display{{0, 0}, {screen.width, screen.height}};
    for (std::size_t j = shown.size(); j-- > 0;)
        if (Contains(shown[j].rect, display) && shown[j].object->GetComponent<engine::Image>()) {
            shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            break;
        }
    ASSERT_FALSE(shown.empty());
    const ScreenRect safe = world.Ui().Screen().SafeRect();
    for (std::size_t j = 0; j < shown.size(); ++j) {
        const Element& b = shown[j];
        const std::string name = b.object->Path();
        EXPECT_TRUE(Contains(display, b.rect)) << name << " leaves the screen";
        if (b.control) {
            EXPECT_TRUE(Contains(safe, b.rect)) << name << " reaches under the insets";
            const float points = std::min(b.rect.size.x, b.rect.size.y) / screen.pixelsPerPoint;
            EXPECT_GE(points, 48.0f) << name << " is too small to touch";
        }
        for (std::size_t i = 0; i < j; ++i)
            if (Overlap(shown[i].rect, b.rect) && !OverlapAllowed(shown[i], b))
                ADD_FAILURE() << shown[i].object->Path() << " and " << name << " overlap";
    }
}

void SetScreen(engine::World& world, const Screen& s, ControlSettings controls = {1.0f, false}) {
    world.Ui().SetScreenSize(s.width, s.height);
    world.Ui().SetSafeArea(s.insets);
    world.Ui().SetControlLayout(controls.scale, controls.mirrored);
    world.Ui().SetHudStyle(controls.hudScale, 1.0f);
}

std::string Describe(const Screen& s, ControlSettings c) {
    return std::string(s.name) + ", controls x" + std::to_string(c.scale) + (c.mirrored ? " mirrored" : "") +
           ", HUD x" + std::to_string(c.hudScale);
}

std::vector<Screen> EveryScreen() {
    std::vector<Screen> screens(std::begin(kLandscape), std::end(kLandscape));
    screens.insert(screens.end(), std::begin(kPortrait), std::end(kPortrait));
    return screens;
}

// Each page of the settings panel over whatever is below it, at every screen either way up.
void CheckSettingsPages(test::HeadlessWorld& world, const std::string& below) {
    auto& menu = test::Get<game::SettingsMenu>(world, "SettingsPanel");
    // A flag's value for this run puts the status line on the page: it needs its room too.
    ASSERT_TRUE(world.Settings().OverrideForRun("lookSensitivity", 2.0f));
    for (const Screen& s : EveryScreen()) {
        SetScreen(world, s);
        menu.Open();
        world.Step();
        EXPECT_FALSE(test::Get<engine::Text>(world, "SettingsPanel/Page/Buttons/Status").GetText().empty());
        for (std::size_t page = 0; page < menu.pages.size(); ++page) {
            CheckLayout(world, s, below + ", settings page " + std::to_string(page + 1) + " at " + s.name);
            menu.NextPage();
            world.Step();
        }
        menu.ShowControls();
        world.Step();
        CheckLayout(world, s, below + ", the bindings at " + s.name);
        menu.Close();
        world.Step();
    }
}

class HudLayout : public test::Arena, public ::testing::WithParamInterface<const char*> {};

TEST_P(HudLayout, ArenaFitsEveryLandscapeScreenAndControlSetting) {
    Load(GetParam());
    world.Step(2);  // the weapon's texts are written
    GameObject& aiming = test::Object(world, "Canvas/Aiming");
    GameObject& notAiming = test::Object(world, "Canvas/NotAiming");
    for (const Screen& s : kLandscape)
        for (const ControlSettings& c : kControls) {
            SetScreen(world, s, c);
            world.Step();
            CheckLayout(world, s, Describe(s, c));
            // Aiming swaps the aim button for the aim-out one, in the same place.
            aiming.SetActive(false);
            notAiming.SetActive(true);
            CheckLayout(world, s, Describe(s, c) + ", aiming");
            aiming.SetActive(true);
            notAiming.SetActive(false);
        }
    // Every weapon's own texts, at the tightest screens and the largest mirrored controls.
    const char* weapons[] = {"Primary/Rifle",      "Primary/Shotgun",         "Primary/Sniper",
                             "Primary/BoltAction", "Primary/GrenadeLauncher", "Primary/RocketLauncher",
                             "Secondary/Handgun"};
    GameObject& primary = test::Object(world, "Player/Arms/Primary");
    GameObject& secondary = test::Object(world, "Player/Arms/Secondary");
    for (const char* held : weapons) {
        for (const char* w : weapons) test::Object(world, std::string("Player/Arms/") + w).SetActive(w == held);
        primary.SetActive(std::string(held).rfind("Primary", 0) == 0);
        secondary.SetActive(!primary.ActiveSelf());
        world.Step(2);
        EXPECT_TRUE(
            test::Object(world, std::string("Player/Arms/") + held + "/Hud/WeaponNameText").ActiveInHierarchy());
        for (const Screen* s : {&kLandscape[3], &kLandscape[6]}) {
            SetScreen(world, *s, {game::kMaxControlScale, true, game::kMaxHudScale});
            CheckLayout(world, *s, std::string(held) + " at " + s->name);
        }
    }
    for (const char* panel : {"Canvas/PausePanel", "Canvas/GameOverPanel"}) {
        test::Object(world, panel).SetActive(true);
        for (const Screen& s : kLandscape) {
            SetScreen(world, s);
            CheckLayout(world, s, std::string(panel) + " at " + s.name);
        }
        test::Object(world, panel).SetActive(false);
    }
    test::Object(world, "Canvas/PausePanel").SetActive(true);
    CheckSettingsPages(world, "over the pause panel");
}

TEST_P(HudLayout, UprightScreenCoversTheArenaAndPausesIt) {
    Load(GetParam());
    GameObject& notice = test::Object(world, "PortraitNotice/Panel");
    GameObject& pause = test::Object(world, "Canvas/PausePanel");
    EXPECT_FALSE(notice.ActiveSelf());
    for (const Screen& s : kPortrait) {
        SetScreen(world, s);
        world.Step();
        EXPECT_TRUE(notice.ActiveSelf()) << s.name;
        EXPECT_TRUE(pause.ActiveSelf()) << "turning upright pauses the game, as its pause button does";
        EXPECT_EQ(world.Time().timeScale, 0.0f);
        CheckLayout(world, s, s.name);
        // Whatever the player presses lands on the notice, not on the panel below it.
        ScreenRect rect;
        ASSERT_TRUE(world.Ui().GetScreenRect(test::Object(world, "Canvas/PausePanel/Continue"), rect));
        EXPECT_EQ(world.Ui().ControlAt(rect.Center()), nullptr);
    }
    SetScreen(world, kLandscape[0]);
    world.Step();
    EXPECT_FALSE(notice.ActiveSelf());
    EXPECT_TRUE(pause.ActiveSelf()) << "turned back, the game waits for Continue";
    Click("Canvas/PausePanel/Continue");
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 1.0f);

    // Time already standing still (game over): turning upright covers the arena and presses nothing.
    world.Time().timeScale = 0.0f;
    SetScreen(world, kPortrait[0]);
    world.Step();
    EXPECT_TRUE(notice.ActiveSelf());
    EXPECT_FALSE(pause.ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Arenas, HudLayout, ::testing::Values("Map1", "Map2"));

TEST(MenuLayout, FitsEveryScreenEitherWayUp) {
    test::HeadlessWorld world;
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Menu"));
    world.Step();
    GameObject& arenas = test::Object(world, "Canvas/PlayModePanel");
    for (const Screen& s : EveryScreen()) {
        SetScreen(world, s);
        arenas.SetActive(false);
        world.Step();
        CheckLayout(world, s, s.name);
        test::Get<engine::Button>(world, "Canvas/MainPanel/Play").Click();
        world.Step();
        ASSERT_TRUE(arenas.ActiveSelf());
        CheckLayout(world, s, std::string(s.name) + ", choosing an arena");
    }
    arenas.SetActive(false);
    CheckSettingsPages(world, "over the menu");
}

}  // namespace
