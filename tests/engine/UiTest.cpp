#include <gtest/gtest.h>

#include <limits>

#include "engine/assets/SceneLoader.h"
#include "engine/assets/SceneManager.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/SliderDrag.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

namespace {

using engine::Vec2;

engine::WorldOptions UiOptions() {
    auto o = test::Options(HORDE_TEST_FIXTURES "/ui");
    o.registerTypes = [](engine::TypeRegistry& r) {
        game::RegisterGameTypes(r);
        r.Register(test::Probe::Reflect());
    };
    return o;
}

// The Hud fixture at 1280x720 (scale 1): stick centred at (200, 520), look pad on the right
// half, Fire centred at (1130, 570) over the pad, Jump (press mode) at (1130, 370), a hidden
// panel whose Restart button (centre of the screen) pings the Manager's probe.
struct Hud : test::HeadlessWorld {
    Hud() : test::HeadlessWorld(UiOptions()) {
        EXPECT_TRUE(Scenes().LoadSceneNow("Hud")) << (Log().Entries().empty() ? "" : Log().Entries().back().text);
    }
    engine::VirtualInput& V() { return VirtualInput(); }
    // By path from an active root, hidden objects included.
    engine::GameObject& Object(const std::string& path) {
        const std::size_t slash = path.find('/');
        engine::GameObject* o = Find(path.substr(0, slash));
        if (o && slash != std::string::npos) {
            engine::Transform* t = o->GetTransform().Find(path.substr(slash + 1));
            o = t ? &t->GetGameObject() : nullptr;
        }
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    test::Probe& Manager() { return Get<test::Probe>("Manager"); }
};

TEST(Ui, FingersOnTheJoystickPadAndButtonCountTogetherInTheFrameTheyLand) {
    Hud hud;
    float seenHorizontal = 0.0f;
    bool seenFire = false;
    hud.Manager().onUpdate = [&](test::Probe&) {  // what Update reads in that same frame
        seenHorizontal = hud.V().GetAxis("Horizontal");
        seenFire = hud.V().GetButtonDown("Fire");
    };
    hud.Step();
    hud.Ui().PointerDown(0, 250, 420);   // 50 right and 100 up of the stick's centre: past the range
    hud.Ui().PointerDown(1, 1130, 570);  // Fire, drawn over the look pad
    hud.Ui().PointerDown(2, 800, 300);   // the look pad
    hud.Ui().PointerMove(2, 830, 280);
    hud.Step();
    const float k = 1.0f / std::sqrt(5.0f);  // (50, 100) clamped to a length of 100
    EXPECT_NEAR(hud.V().GetAxis("Horizontal"), k, 1e-4);
    EXPECT_NEAR(hud.V().GetAxis("Vertical"), 2 * k, 1e-4);
    EXPECT_NEAR(seenHorizontal, k, 1e-4);
    EXPECT_TRUE(seenFire);
    EXPECT_TRUE(hud.V().GetButton("Fire"));
    auto& pad = hud.Get<engine::TouchPad>("Canvas/Look");
    EXPECT_EQ(pad.FrameDelta(), Vec2(30, 20));  // +y up
    EXPECT_EQ(hud.V().TouchPadDelta(), Vec2(30, 20));
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Mouse X"), 30.0f);
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Mouse Y"), 20.0f);
    EXPECT_EQ(hud.Ui().CapturedBy(1), &hud.Get<engine::TouchButton>("Canvas/Fire"));

    hud.Step();  // nothing moved: the pad reads still, the stick and the button stay held
    EXPECT_EQ(pad.FrameDelta(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Mouse X"), 0.0f);
    EXPECT_NEAR(hud.V().GetAxis("Horizontal"), k, 1e-4);
    EXPECT_TRUE(hud.V().GetButton("Fire"));
    EXPECT_FALSE(hud.V().GetButtonDown("Fire"));

    hud.Ui().PointerMove(0, 205, 520);   // inside the dead zone (0.1 of the range)
    hud.Ui().PointerMove(2, 1500, 900);  // dragged off the pad: still its finger
    hud.Step();
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(pad.FrameDelta(), Vec2(670, -620));

    hud.Ui().PointerMove(0, 100, 520);
    hud.Step();
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Horizontal"), -1.0f);
    hud.Ui().PointerUp(0, 100, 520);
    hud.Ui().PointerUp(1, 1130, 570);
    hud.Step();
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(hud.V().GetButtonUp("Fire"));
    EXPECT_FALSE(hud.V().GetButton("Fire"));
}

TEST(Ui, HoldAndPressButtonsWithOneOrTwoFingers) {
    Hud hud;
    // Two fingers on Fire: it stays held until the last one lifts.
    hud.Ui().PointerDown(1, 1100, 550);
    hud.Ui().PointerDown(3, 1150, 590);
    hud.Step();
    EXPECT_TRUE(hud.V().GetButtonDown("Fire"));
    hud.Ui().PointerUp(1, 1100, 550);
    hud.Step();
    EXPECT_TRUE(hud.V().GetButton("Fire"));
    EXPECT_FALSE(hud.V().GetButtonUp("Fire"));
    hud.Ui().PointerUp(3, 1150, 590);
    hud.Step();
    EXPECT_TRUE(hud.V().GetButtonUp("Fire"));

    // Press mode: one went-down however long the finger stays.
    hud.Ui().PointerDown(4, 1130, 370);
    std::vector<bool> down, held;
    for (int i = 0; i < 3; ++i) {
        hud.Step();
        down.push_back(hud.V().GetButtonDown("Jump"));
        held.push_back(hud.V().GetButton("Jump"));
    }
    EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, false, false}));

    // A tap shorter than a frame on a hold button still shows as went-down, then went-up.
    hud.Ui().PointerDown(5, 1130, 570);
    hud.Ui().PointerUp(5, 1130, 570);
    hud.Step();
    EXPECT_TRUE(hud.V().GetButtonDown("Fire"));
    hud.Step();
    EXPECT_TRUE(hud.V().GetButtonUp("Fire"));
}

TEST(Ui, HiddenControlsTakeNoPointersAndLetGoOfTheirs) {
    Hud hud;
    engine::GameObject& fire = *hud.Find("Canvas/Fire");
    hud.Ui().PointerDown(1, 1130, 570);
    hud.Step();
    ASSERT_TRUE(hud.V().GetButton("Fire"));
    fire.SetActive(false);  // hiding a held button releases it
    hud.Step();
    EXPECT_TRUE(hud.V().GetButtonUp("Fire"));
    EXPECT_EQ(hud.Ui().CapturedBy(1), nullptr);
    hud.Ui().PointerUp(1, 1130, 570);
    // Where Fire was, a finger now reaches the look pad beneath it.
    hud.Ui().PointerDown(2, 1130, 570);
    hud.Ui().PointerMove(2, 1140, 570);
    hud.Step();
    EXPECT_FALSE(hud.V().GetButton("Fire"));
    EXPECT_FLOAT_EQ(hud.V().GetAxis("Mouse X"), 10.0f);
}

TEST(Ui, ButtonClickCallsTheNamedOperationOnlyWhenShownAndReleasedOverIt) {
    Hud hud;
    test::Probe& manager = hud.Manager();
    auto& restart = hud.Get<engine::Button>("Canvas/Panel/Restart");
    const auto tap = [&](float x0, float y0, float x1, float y1) {
        hud.Ui().PointerDown(7, x0, y0);
        hud.Ui().PointerMove(7, x1, y1);
        hud.Ui().PointerUp(7, x1, y1);
        hud.Step();
    };
    tap(640, 360, 640, 360);  // the panel is hidden
    EXPECT_EQ(manager.pings, 0);
    hud.Object("Canvas/Panel").SetActive(true);
    tap(640, 360, 700, 380);  // slid within the button
    EXPECT_EQ(manager.pings, 1);
    tap(640, 360, 900, 360);  // slid off before lifting
    EXPECT_EQ(manager.pings, 1);
    tap(100, 100, 640, 360);  // went down elsewhere
    EXPECT_EQ(manager.pings, 1);
    restart.interactable = false;
    tap(640, 360, 640, 360);
    EXPECT_EQ(manager.pings, 1);
    restart.interactable = true;

    // A destroyed target logs one error naming the button; the other bindings still run.
    engine::GameObject& other = hud.CreateObject("Other");
    auto& otherProbe = other.AddComponent<test::Probe>();
    std::string error;
    EXPECT_FALSE(restart.AddListener(other, "Pong", {}, &error));
    EXPECT_NE(error.find("no behaviour with an operation 'Pong'"), std::string::npos) << error;
    ASSERT_TRUE(restart.AddListener(other, "Ping"));
    hud.Destroy(manager.GetGameObject());
    hud.Step();
    tap(640, 360, 640, 360);
    EXPECT_EQ(otherProbe.pings, 1);
    EXPECT_EQ(hud.Log().Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(hud.Log().Contains(engine::LogLevel::Error, "Button.button press on 'Canvas/Panel/Restart'"));
}

// The Panels fixture at 1280x720: a pause button at the top; a pause panel with Continue in
// the centre and Aside at (240, 360); a game-over panel, the later sibling, with Restart in the
// centre; all on one canvas, with a hidden full-screen curtain on a canvas sorted above it.
TEST(Ui, OnlyTheTopmostPanelTakesPointers) {
    test::HeadlessWorld world(UiOptions());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Panels"));
    const auto pings = [&](const char* probe) { return world.Find(probe)->GetComponent<test::Probe>()->pings; };
    const auto tap = [&](float x, float y) {
        world.Ui().PointerDown(3, x, y);
        world.Ui().PointerUp(3, x, y);
        world.Step();
    };
    const engine::Vec2 centre(640, 360), aside(240, 360), pause(860, 40);
    engine::GameObject& canvas = *world.Find("Canvas");
    auto panel = [&](const char* name) -> engine::GameObject& {
        return canvas.GetTransform().Find(name)->GetGameObject();
    };

    panel("PausePanel").SetActive(true);
    panel("GameOverPanel").SetActive(true);
    tap(centre.x, centre.y);  // Restart, drawn over Continue
    EXPECT_EQ(pings("Restarted"), 1);
    EXPECT_EQ(pings("Continued"), 0);
    tap(aside.x, aside.y);  // the game-over panel's bare background covers Aside
    tap(pause.x, pause.y);  // and the pause button
    tap(660, 370);          // Restart's label is part of Restart
    EXPECT_EQ(pings("Continued"), 0);
    EXPECT_EQ(pings("Paused"), 0);
    EXPECT_EQ(pings("Restarted"), 2);
    EXPECT_EQ(world.Ui().ControlAt(aside), nullptr);

    // A later sibling draws on top whatever the order the objects were made in.
    engine::Transform& moved = panel("PausePanel").GetTransform();
    moved.SetParent(nullptr, false);
    moved.SetParent(&canvas.GetTransform(), false);
    tap(centre.x, centre.y);
    tap(aside.x, aside.y);
    EXPECT_EQ(pings("Continued"), 2);
    EXPECT_EQ(pings("Restarted"), 2);

    // A canvas sorted higher covers every canvas below it, though it came first in the file.
    world.Find("Overlay")->GetTransform().Find("Curtain")->GetGameObject().SetActive(true);
    tap(centre.x, centre.y);
    EXPECT_EQ(pings("Continued"), 2);
    EXPECT_EQ(world.Ui().ControlAt(centre), nullptr);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(Ui, ButtonNamingAnOperationThatDoesNotResolveIsALoadError) {
    // The fixture file: the error names its file, line, object path and field.
    {
        test::HeadlessWorld world(UiOptions());
        EXPECT_FALSE(world.Scenes().LoadSceneNow("BadButton"));
        EXPECT_EQ(world.ObjectCount(), 0u);
        EXPECT_TRUE(world.Log().Contains(
            engine::LogLevel::Error,
            "BadButton.json:10: Canvas/Panel/Restart: Button.onClick: object 'Manager' has no behaviour with an operation 'Restrat'"))
            << world.Log().Entries().back().text;
    }
    struct Case {
        const char* binding;
        const char* error;
    };
    const Case cases[] = {
        {R"({"target": "Manager", "operation": "Ping", "argument": 3})", "Probe.Ping takes no argument"},
        {R"({"target": "Nobody", "operation": "Ping"})", "no object 'Nobody' in this file"},
        {R"({"target": "Manager#Canvas", "operation": "Ping"})", "no behaviour 'Canvas' with an operation 'Ping'"},
        {R"({"target": "Manager"})", "needs an \"operation\""},
        {R"({"operation": "Ping"})", "needs a \"target\""},
        {R"({"target": "Manager", "operation": "Ping", "extra": 1})", "unknown button binding key 'extra'"},
        {R"("Manager.Ping")", "expected button binding"},
    };
    for (const Case& c : cases) {
        test::HeadlessWorld world(UiOptions());
        const std::string text = std::string(R"({"objects": [
{"name": "Manager", "components": [{"type": "Probe"}]},
{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Button", "onClick": [
)") + c.binding + "]}]}]}";
        const auto parsed = engine::ParseJson(text);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const engine::BuildResult built = engine::BuildScene(world, "inline.json", parsed.value);
        EXPECT_FALSE(built.ok()) << c.binding;
        EXPECT_NE(built.error.find("inline.json:4: Canvas: Button.onClick: "), std::string::npos) << built.error;
        EXPECT_NE(built.error.find(c.error), std::string::npos) << built.error;
        EXPECT_EQ(world.ObjectCount(), 0u);
    }
}

TEST(Ui, CanvasScalesWithTheScreenAndRectsFollowTheirAnchors) {
    Hud hud;
    struct Case {
        Vec2 screen;
        float scale;
    };
    // Reference 1280x720, half width and half height in log space.
    const Case cases[] = {
        {{1280, 720}, 1.0f}, {{2560, 1440}, 2.0f}, {{2560, 720}, std::sqrt(2.0f)}, {{640, 720}, std::sqrt(0.5f)}};
    engine::GameObject& stick = *hud.Find("Canvas/Stick");
    engine::GameObject& look = *hud.Find("Canvas/Look");
    for (const Case& c : cases) {
        hud.Ui().SetScreenSize(c.screen.x, c.screen.y);
        engine::ScreenRect r;
        float scale = 0.0f;
        ASSERT_TRUE(hud.Ui().GetScreenRect(stick, r, &scale));
        EXPECT_NEAR(scale, c.scale, 1e-5);
        // Anchored to the lower-left corner: 200 reference pixels in and up, 200 across.
        EXPECT_NEAR(r.min.x, 100 * c.scale, 1e-3);
        EXPECT_NEAR(r.min.y, c.screen.y - 300 * c.scale, 1e-3);
        EXPECT_NEAR(r.size.x, 200 * c.scale, 1e-3);
        // Stretched over the right half whatever the scale.
        ASSERT_TRUE(hud.Ui().GetScreenRect(look, r));
        EXPECT_NEAR(r.min.x, c.screen.x / 2, 1e-3);
        EXPECT_NEAR(r.size.x, c.screen.x / 2, 1e-3);
        EXPECT_NEAR(r.size.y, c.screen.y, 1e-3);
    }
    // At twice the reference size a drag of 60 pixels is 30 reference pixels.
    hud.Ui().SetScreenSize(2560, 1440);
    hud.Ui().PointerDown(0, 1600, 600);
    hud.Ui().PointerMove(0, 1660, 600);
    hud.Step();
    EXPECT_EQ(hud.Get<engine::TouchPad>("Canvas/Look").FrameDelta(), Vec2(30, 0));
    engine::GameObject& loose = hud.CreateObject("Loose");
    loose.AddComponent<engine::UiRect>();
    engine::ScreenRect r;
    EXPECT_FALSE(hud.Ui().GetScreenRect(loose, r));  // on no canvas
}

// The player's HUD settings reach only canvases marked `hud`: elements grow by the HUD scale
// about their anchors (panels and the look pad keep their size), and on-screen controls take the
// control opacity.
TEST(Ui, HudStyleScalesAndFadesOnlyTheHud) {
    Hud hud;
    hud.Step();
    auto rectOf = [&](const char* path) {
        engine::ScreenRect r;
        EXPECT_TRUE(hud.Ui().GetScreenRect(hud.Object(path), r)) << path;
        return r;
    };
    const char* paths[] = {"Canvas/Stick", "Canvas/Fire", "Canvas/Health", "Canvas/Look", "Canvas/Panel/Restart"};
    std::vector<engine::ScreenRect> before;
    for (const char* p : paths) before.push_back(rectOf(p));

    // Not a HUD canvas: the settings change nothing.
    hud.Ui().SetHudStyle(1.5f, 0.5f);
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(rectOf(paths[i]).min, before[i].min) << paths[i];
        EXPECT_EQ(rectOf(paths[i]).size, before[i].size) << paths[i];
    }
    EXPECT_FLOAT_EQ(hud.Ui().Opacity(hud.Object("Canvas/Stick")), 1.0f);
    hud.Get<engine::Canvas>("Canvas").hud = true;

    const engine::ScreenRect stick = rectOf("Canvas/Stick"), health = rectOf("Canvas/Health");
    EXPECT_NEAR(health.size.x, before[2].size.x * 1.5f, 1e-3) << "a read-out grows";
    EXPECT_NEAR(health.min.x, 0.0f, 1e-3) << "about its anchor: still at the top left";
    // Controls keep their size and place: the control size sizes them, and a grown read-out
    // must not reach over a button.
    EXPECT_EQ(stick.size, before[0].size);
    EXPECT_EQ(stick.min, before[0].min);
    EXPECT_EQ(rectOf("Canvas/Fire").size, before[1].size);
    EXPECT_EQ(rectOf("Canvas/Look").size, before[3].size) << "the look pad keeps its size";
    EXPECT_EQ(rectOf("Canvas/Panel/Restart").size, before[4].size) << "a panel's buttons keep theirs";

    // Control opacity: the controls and what is drawn inside them, nothing else.
    EXPECT_FLOAT_EQ(hud.Ui().Opacity(hud.Object("Canvas/Stick")), 0.5f);
    EXPECT_FLOAT_EQ(hud.Ui().Opacity(hud.Object("Canvas/Fire")), 0.5f);
    EXPECT_FLOAT_EQ(hud.Ui().Opacity(hud.Object("Canvas/Health")), 1.0f);
    EXPECT_FLOAT_EQ(hud.Ui().Opacity(hud.Object("Canvas/Panel/Restart")), 1.0f);

    // A larger HUD keeps the look speed and the stick's range.
    hud.Ui().PointerDown(0, 800, 300);
    hud.Ui().PointerMove(0, 830, 300);
    const engine::Vec2 centre = rectOf("Canvas/Stick").Center();
    hud.Ui().PointerDown(1, centre.x + 60.0f, centre.y);
    hud.Step();
    EXPECT_EQ(hud.Get<engine::TouchPad>("Canvas/Look").FrameDelta(), Vec2(30, 0));
    EXPECT_NEAR(hud.V().GetAxis("Horizontal"), 60.0f / 100.0f, 1e-4);
}

// A setting's slider follows a pointer: pressed where it lands, dragged along, clamped at the
// ends and snapped to its step; a second finger on it changes nothing.
TEST(Ui, SliderDragSetsTheValueWhereThePointerIs) {
    test::HeadlessWorld world;
    engine::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::GameObject& bar = world.CreateObject("Bar", &canvas);
    bar.AddComponent<engine::UiRect>().sizeDelta = Vec2(200, 40);  // x 540 to 740 at 1280x720
    auto& slider = bar.AddComponent<engine::Slider>();
    slider.SetMaxValue(10.0f);
    auto& drag = bar.AddComponent<engine::SliderDrag>();
    drag.step = 0.5f;
    struct Step {
        const char* what;
        char phase;  // d down, m move, u up
        int pointer;
        float x;
        float value;
    };
    const Step steps[] = {
        {"press a quarter in", 'd', 0, 590, 2.5f},
        {"snapped to the step", 'm', 0, 597, 3.0f},
        {"dragged along", 'm', 0, 700, 8.0f},
        {"a second finger is ignored", 'd', 1, 545, 8.0f},
        {"past the end: the maximum", 'm', 0, 900, 10.0f},
        {"before the start: the minimum", 'm', 0, 100, 0.0f},
        {"let go", 'u', 0, 640, 5.0f},
        {"moves after letting go do nothing", 'm', 0, 700, 5.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.phase == 'd') world.Ui().PointerDown(s.pointer, s.x, 360);
        if (s.phase == 'm') world.Ui().PointerMove(s.pointer, s.x, 360);
        if (s.phase == 'u') world.Ui().PointerUp(s.pointer, s.x, 360);
        world.Step();
        EXPECT_FLOAT_EQ(slider.Value(), s.value);
    }
    EXPECT_FALSE(drag.Dragging());
}

TEST(Ui, SliderClampsAndRoundsWhateverTheFieldOrder) {
    Hud hud;
    auto& health = hud.Get<engine::Slider>("Canvas/Health");  // value written before maxValue
    EXPECT_FLOAT_EQ(health.Value(), 100.0f);
    struct Case {
        float set;
        bool whole;
        float expect;
    };
    const Case cases[] = {{42.4f, true, 42.0f},
                          {42.6f, true, 43.0f},
                          {-80.0f, true, 0.0f},
                          {250.0f, true, 100.0f},
                          {42.4f, false, 42.4f}};
    for (const Case& c : cases) {
        health.SetWholeNumbers(c.whole);
        health.SetValue(c.set);
        EXPECT_FLOAT_EQ(health.Value(), c.expect) << c.set;
    }
    health.SetValue(50.0f);
    EXPECT_FLOAT_EQ(health.NormalizedValue(), 0.5f);
    health.SetMaxValue(40.0f);  // shrinking the range clamps the value
    EXPECT_FLOAT_EQ(health.Value(), 40.0f);
    auto& level = hud.Get<engine::Text>("Canvas/LevelText");
    EXPECT_EQ(level.GetText(), "Level1");
    EXPECT_EQ(level.alignment, engine::TextAlignment::MiddleCenter);
}

// A short-side canvas keeps the same reference pixels across either orientation; a safe-area rect
// stays clear of the insets; a control-layout rect grows from its corner with the control scale
// and swaps sides when mirrored, with what it holds; a plain rect ignores all three.
TEST(Ui, ShortSideSafeAreaAndControlLayout) {
    test::HeadlessWorld world(UiOptions());
    engine::GameObject& root = world.CreateObject("Canvas");
    root.AddComponent<engine::Canvas>().scaleMode = engine::CanvasScaleMode::ShortSide;
    auto add = [&](const char* name, engine::GameObject& parent, Vec2 anchor, Vec2 position,
                   Vec2 size) -> engine::UiRect& {
        engine::GameObject& o = world.CreateObject(name);
        o.GetTransform().SetParent(&parent.GetTransform(), false);
        auto& r = o.AddComponent<engine::UiRect>();
        r.anchorMin = r.anchorMax = anchor;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return r;
    };
    engine::UiRect& corner = add("Fire", root, {1, 0}, {-100, 100}, {80, 80});
    corner.safeArea = corner.controlLayout = true;
    engine::UiRect& label = add("Label", corner.GetGameObject(), {0.5f, 0.5f}, {0, 0}, {40, 20});
    engine::UiRect& plain = add("Health", root, {0, 1}, {30, -30}, {40, 20});

    struct Case {
        Vec2 screen;
        engine::UiInsets insets;
        float controlScale;
        bool mirrored;
        float scale;        // the canvas's
        Vec2 cornerCentre;  // pixels, top left origin
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{1280, 720}, {}, 1.0f, false, 1.0f, {1180, 620}},
        {{1080, 2400}, {}, 1.0f, false, 1.5f, {930, 2250}},              // upright: the short side is the width
        {{2400, 1080}, {0, 0, 90, 30}, 1.0f, false, 1.5f, {2160, 900}},  // clear of a notch and a home bar
        {{2400, 1080}, {0, 0, 90, 30}, 1.25f, false, 1.5f, {2122.5f, 862.5f}},
        {{2400, 1080}, {90, 0, 0, 0}, 1.0f, true, 1.5f, {240, 930}},  // mirrored to the lower left
        {{800, 600},
         {-50, nan, 0, 0},
         1.0f,
         false,
         600.0f / 720.0f,
         {800 - 250.0f / 3, 600 - 250.0f / 3}},  // bad insets count as none
    };
    for (const Case& c : cases) {
        world.Ui().SetScreenSize(c.screen.x, c.screen.y);
        world.Ui().SetSafeArea(c.insets);
        world.Ui().SetControlLayout(c.controlScale, c.mirrored);
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " scale " << c.controlScale
                                        << (c.mirrored ? " mirrored" : ""));
        engine::ScreenRect r;
        float scale = 0.0f;
        ASSERT_TRUE(world.Ui().GetScreenRect(corner.GetGameObject(), r, &scale));
        EXPECT_NEAR(scale, c.scale * c.controlScale, 1e-4);
        EXPECT_NEAR(r.Center().x, c.cornerCentre.x, 1e-2);
        EXPECT_NEAR(r.Center().y, c.cornerCentre.y, 1e-2);
        EXPECT_NEAR(r.size.x, 80 * scale, 1e-2);
        ASSERT_TRUE(world.Ui().GetScreenRect(label.GetGameObject(), r, &scale));
        EXPECT_NEAR(r.size.x, 40 * c.scale * c.controlScale, 1e-2) << "what a control holds grows with it";
        ASSERT_TRUE(world.Ui().GetScreenRect(plain.GetGameObject(), r, &scale));
        EXPECT_NEAR(scale, c.scale, 1e-4);
        EXPECT_NEAR(r.min.x, 30 * c.scale - 20 * c.scale, 1e-2);
        EXPECT_NEAR(r.min.y, 30 * c.scale - 10 * c.scale, 1e-2);
    }
}

}  // namespace

namespace {

// A world-space canvas lays out in its own reference pixels, whatever the screen, and is none of
// the screen's: not drawn there, taking no pointers, whether a root or inside a screen canvas.
TEST(Ui, WorldSpaceCanvasesAreLaidOutInTheirOwnPixelsAndLeftOffTheScreen) {
    test::HeadlessWorld world(UiOptions());
    world.Ui().SetScreenSize(1280, 720);
    auto canvasOn = [&](engine::GameObject& o, bool worldSpace) -> engine::Canvas& {
        auto& c = o.AddComponent<engine::Canvas>();
        c.worldSpace = worldSpace;
        if (worldSpace) c.referenceResolution = Vec2(100, 20);
        return c;
    };
    auto child = [&](const char* name, engine::GameObject& parent) -> engine::GameObject& {
        engine::GameObject& o = world.CreateObject(name, &parent);
        auto& r = o.AddComponent<engine::UiRect>();
        r.anchorMin = Vec2(0, 0), r.anchorMax = Vec2(0, 1), r.pivot = Vec2(0, 0.5f), r.sizeDelta = Vec2(30, -4);
        return o;
    };
    engine::GameObject& bar = world.CreateObject("Bar");
    canvasOn(bar, true);
    engine::GameObject& fill = child("Fill", bar);
    fill.AddComponent<engine::Button>();
    engine::GameObject& hud = world.CreateObject("Hud");
    canvasOn(hud, false);
    engine::GameObject& label = child("Label", hud);
    label.AddComponent<engine::Button>();
    engine::GameObject& tag = world.CreateObject("Tag", &label);
    canvasOn(tag, true);
    engine::GameObject& tagFill = child("TagFill", tag);

    std::vector<engine::GameObject*> shown;
    world.Ui().DrawOrder(shown);
    EXPECT_EQ(shown, (std::vector<engine::GameObject*>{&hud, &label}));
    EXPECT_EQ(world.Ui().Canvases().size(), 3u);
    engine::ScreenRect r;
    EXPECT_FALSE(world.Ui().GetScreenRect(fill, r));
    EXPECT_FALSE(world.Ui().GetScreenRect(tagFill, r));
    ASSERT_TRUE(world.Ui().GetScreenRect(label, r));
    EXPECT_NEAR(r.size.y, 720 - 4, 1e-3) << "a screen canvas still spans the screen";

    // Left edge, 30 wide, 2 in from the top and bottom of the 100 x 20 rectangle (+y down).
    for (engine::GameObject* o : {&fill, &tagFill}) {
        const engine::Canvas* on = nullptr;
        ASSERT_TRUE(engine::ComputeWorldCanvasRect(*o, r, &on)) << o->Name();
        EXPECT_TRUE(on && on->worldSpace);
        EXPECT_NEAR(r.min.x, 0, 1e-4);
        EXPECT_NEAR(r.min.y, 2, 1e-4);
        EXPECT_NEAR(r.size.x, 30, 1e-4);
        EXPECT_NEAR(r.size.y, 16, 1e-4);
    }
    EXPECT_FALSE(engine::ComputeWorldCanvasRect(label, r));

    // A finger on the middle of the screen reaches only the screen's own button.
    world.Step();
    EXPECT_EQ(world.Ui().ControlAt(Vec2(10, 360)), label.GetComponent<engine::UiControl>());
    bar.GetComponent<engine::Canvas>()->SetEnabled(false);
    EXPECT_EQ(world.Ui().Canvases().size(), 2u) << "a switched-off canvas leaves the list";
}

// The draw order is kept from the live canvases, not found by a walk of the World: it must
// still put equal sort orders in creation order however often a canvas goes off and on, and
// follow canvases as they are reparented, switched, re-sorted, made and destroyed.
TEST(Ui, DrawOrderKeepsSortOrderThenCreationThroughEveryChange) {
    test::HeadlessWorld world(UiOptions());
    auto canvas = [&](const char* name, int sortOrder) -> engine::Canvas& {
        auto& c = world.CreateObject(name).AddComponent<engine::Canvas>();
        c.sortOrder = sortOrder;
        return c;
    };
    engine::Canvas& a = canvas("A", 0);
    engine::Canvas& b = canvas("B", 0);
    engine::Canvas& top = canvas("Top", 5);
    engine::Canvas& c = canvas("C", 0);
    engine::GameObject& inA = world.CreateObject("InA", &a.GetGameObject());
    const auto order = [&] {
        std::vector<engine::GameObject*> shown;
        world.Ui().DrawOrder(shown);
        std::string names;
        for (const engine::GameObject* o : shown) names += (names.empty() ? "" : " ") + o->Name();
        return names;
    };
    EXPECT_EQ(order(), "A InA B C Top");

    a.SetEnabled(false);
    EXPECT_EQ(order(), "B C Top");
    a.SetEnabled(true);
    b.GetGameObject().SetActive(false);
    b.GetGameObject().SetActive(true);
    EXPECT_EQ(order(), "A InA B C Top") << "ties stay in creation order, not the order canvases went live";

    top.sortOrder = -1;
    EXPECT_EQ(order(), "Top A InA B C");
    top.sortOrder = 5;

    // Nested: drawn with its root, even under a switched-off canvas component.
    c.GetGameObject().GetTransform().SetParent(&inA.GetTransform(), false);
    EXPECT_EQ(order(), "A InA C B Top");
    c.sortOrder = 9;
    EXPECT_EQ(order(), "A InA C B Top") << "a nested canvas's sort order is its root's";
    a.SetEnabled(false);
    EXPECT_EQ(order(), "B Top") << "a switched-off canvas hides its nested ones";
    a.SetEnabled(true);
    c.GetGameObject().GetTransform().SetParent(nullptr, false);
    EXPECT_EQ(order(), "A InA B Top C");
    c.sortOrder = 0;

    // World-space, or an object whose first canvas is off: none of the screen's.
    b.worldSpace = true;
    EXPECT_EQ(order(), "A InA C Top");
    b.worldSpace = false;
    auto& second = top.GetGameObject().AddComponent<engine::Canvas>();
    top.SetEnabled(false);
    EXPECT_EQ(order(), "A InA B C") << "an object's first canvas speaks for it";
    top.SetEnabled(true);
    second.sortOrder = -3;
    EXPECT_EQ(order(), "A InA B C Top") << "and is drawn once, at its sort order";

    // Gone as soon as its destruction is asked for; a new one comes after its equals.
    world.Destroy(b.GetGameObject());
    canvas("D", 0);
    EXPECT_EQ(order(), "A InA C D Top");
    world.Step();
    EXPECT_EQ(order(), "A InA C D Top");
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(Ui, SliderFillsFromItsMinimumOrFromZero) {
    struct Case {
        float min, max, value;
        bool fromZero;
        float fill;
    };
    const Case cases[] = {
        {-100, 100, 80, false, 0.9f},                            // the range's own share
        {-100, 100, 80, true, 0.8f},                             // what is left of the health
        {-100, 100, -60, true, 0.0f},                            // empty at zero and below
        {-200, 100, 100, true, 1.0f}, {0, 100, 30, true, 0.3f},  // a range from zero is the same either way
        {20, 100, 60, true, 0.5f},                               // zero outside the range: from the minimum
        {50, 50, 50, true, 0.0f},                                // an empty range
    };
    for (const Case& c : cases) {
        engine::Slider s;
        s.SetMaxValue(c.max);
        s.SetMinValue(c.min);
        s.fillFromZero = c.fromZero;
        s.SetValue(c.value);
        EXPECT_NEAR(s.FillFraction(), c.fill, 1e-5) << c.min << ".." << c.max << " at " << c.value;
    }
}

}  // namespace
