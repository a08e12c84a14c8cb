/*
 * Checks that input reaches game code frame by frame, whether it comes from queued switches, from
 * the virtual controls or from a text script. Tests that run a world feed it first and call Step
 * afterwards, since a frame shows what was fed before it began. State is read either by a probe
 * during Update or directly once Step returns. Scripts are parsed, applied one frame ahead of each
 * Step and reduced to one string per frame, so whole runs can be compared with a plain equality.
 * Held switches and axis values live in the world, so separate cases and replays each build their
 * own.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <functional>

#include "engine/assets/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

namespace {

using engine::Key;

// Assigning registerTypes replaces any callback already in the options, so the game types and the
// probe both have to be registered here.
engine::WorldOptions UiOptions() {
    auto o = test::Options(HORDE_TEST_FIXTURES "/ui");
    o.registerTypes = [](engine::TypeRegistry& r) {
        game::RegisterGameTypes(r);
        r.Register(test::Probe::Reflect());
    };
    return o;
}

// "held/down/up" per frame, as Update sees them.
using Frames = std::vector<std::string>;
// The three flags are independent: HD- is the frame a press arrives, H-- a later frame of holding,
// --U the frame of release and --- a switch at rest.
std::string Bits(bool held, bool down, bool up) {
    return fmt::format("{}{}{}", held ? 'H' : '-', down ? 'D' : '-', up ? 'U' : '-');
}

// One expected sequence serves five routes to a switch, so a route that reports its edges a frame
// early, a frame late or twice stands out by its name.
TEST(Input, WentDownAndUpLastExactlyOneFrameAndATapInsideAFrameIsStillSeen) {
    // Each switch kind is fed the same way: down before frame 1, up before frame 3, then a press
    // and release both before frame 5.
    struct Case {
        const char* name;
        // The bool is true for a press and false for a release. Feeding happens between Steps,
        // never inside a frame.
        std::function<void(engine::World&, bool)> feed;
        // Called from the probe's Update, so it samples what game code would get during that frame
        // rather than what is left afterwards.
        std::function<std::string(engine::World&)> read;
    };
    const Case cases[] = {
        {"key", [](engine::World& w, bool d) { w.Input().QueueKey(Key::Alpha1, d); },
         [](engine::World& w) {
             return Bits(w.Input().GetKey(Key::Alpha1), w.Input().GetKeyDown(Key::Alpha1),
                         w.Input().GetKeyUp(Key::Alpha1));
         }},
        {"mouse", [](engine::World& w, bool d) { w.Input().QueueMouseButton(0, d); },
         [](engine::World& w) {
             return Bits(w.Input().GetMouseButton(0), w.Input().GetMouseButtonDown(0), w.Input().GetMouseButtonUp(0));
         }},
        {"button", [](engine::World& w, bool d) { w.Input().QueueButton("Fire2", d); },
         [](engine::World& w) {
             return Bits(w.Input().GetButton("Fire2"), w.Input().GetButtonDown("Fire2"),
                         w.Input().GetButtonUp("Fire2"));
         }},
        {"bound key", [](engine::World& w, bool d) { w.Input().QueueKey(Key::LeftShift, d); },
         [](engine::World& w) {
             // The key is fed but the button is read, so this case passes only if LeftShift is
             // bound to Fire3 and the binding carries both edges across.
             return Bits(w.Input().GetButton("Fire3"), w.Input().GetButtonDown("Fire3"),
                         w.Input().GetButtonUp("Fire3"));
         }},
        {"virtual",
         [](engine::World& w, bool d) {
             // The virtual controls are set by direct calls instead of a queue, yet must show the
             // same one-frame edges as the queued kinds.
             d ? w.VirtualInput().SetButtonDown("Reload") : w.VirtualInput().SetButtonUp("Reload");
         },
         [](engine::World& w) {
             return Bits(w.VirtualInput().GetButton("Reload"), w.VirtualInput().GetButtonDown("Reload"),
                         w.VirtualInput().GetButtonUp("Reload"));
         }},
    };
    for (const Case& c : cases) {
        test::HeadlessWorld world;
        Frames seen;
        auto& probe = world.CreateObject("Reader").AddComponent<test::Probe>();
        // The lambda keeps references to seen, c and world, all of which outlive the Steps that
        // call it.
        probe.onUpdate = [&](test::Probe&) { seen.push_back(c.read(world)); };
        c.feed(world, true);
        world.Step(2);
        c.feed(world, false);
        world.Step(2);
        // Press and release arrive with no frame between them. The press has to win the next frame
        // and the release has to wait for the one after; otherwise the two would cancel and a
        // quick tap would be lost.
        c.feed(world, true);
        c.feed(world, false);
        world.Step(3);
        // Seven frames ran, 2 + 2 + 3. The first pair gives HD- and H--, the second --U and ---,
        // and the tap gives HD-, --U and then rest.
        EXPECT_EQ(seen, (Frames{"HD-", "H--", "--U", "---", "HD-", "--U", "---"})) << c.name;
    }
}

// The raw axis jumps to its target at once while the smoothed one moves toward it, so both are
// read after the same frame.
TEST(Input, AxesFromKeysAndSetValuesAndMouseMovementLastingOneFrame) {
    test::HeadlessWorld world;
    engine::Input& in = world.Input();
    in.QueueKey(Key::D, true);
    world.Step();
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 3.0f / 60.0f, 1e-5);  // eases in at 3 per second
    // At 0.05 a frame the axis needs 20 frames to reach 1. These 30 would carry it to 1.55 in all,
    // so the exact 1 below shows that it stops at the raw value.
    world.Step(30);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1.0f);
    // Both changes land before one Step, so the raw axis goes from 1 to -1 without a frame at 0.
    // Easing down from 1 would give about 0.95; the expected -0.05 is one step out from zero.
    in.QueueKey(Key::D, false);
    in.QueueKey(Key::LeftArrow, true);
    world.Step();
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), -3.0f / 60.0f, 1e-5);  // reversing snaps through zero

    // Both values are set before the same Step. The second Step below, with nothing fed, is what
    // tells the two kinds of axis apart.
    in.SetAxis("Mouse X", 4.5f);
    world.VirtualInput().SetAxisValue("Vertical", 0.25f);
    world.Step();
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 4.5f);
    EXPECT_FLOAT_EQ(world.VirtualInput().GetAxis("Vertical"), 0.25f);
    world.Step();
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.0f);                      // a movement: gone
    EXPECT_FLOAT_EQ(world.VirtualInput().GetAxis("Vertical"), 0.25f);  // a position: stays
    EXPECT_FLOAT_EQ(in.GetAxis("No Such Axis"), 0.0f);
    EXPECT_FALSE(in.GetButton("No Such Button"));
    // None of these buttons was pressed earlier in this test, so they have to exist before first
    // use.
    for (const char* name : {"Fire", "Jump", "Aiming", "NotAiming", "Fire4", "Grenade", "Reload", "primary",
                             "secondary", "Fire3", "StopRun"})
        EXPECT_TRUE(world.VirtualInput().ButtonExists(name)) << name;
    for (const char* name : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
        EXPECT_TRUE(world.VirtualInput().AxisExists(name)) << name;
}

// One line per frame of everything the script can change, read after the frame.
Frames Replay(const engine::InputScript& script, int frames) {
    // A new world per call keeps switches left down by one replay from leaking into the next.
    test::HeadlessWorld world(UiOptions());
    EXPECT_TRUE(world.Scenes().LoadSceneNow("Hud"));
    Frames out;
    // GetComponent gives a pointer, so [0] is the component itself and not the first of a list.
    // The reference is held for the whole replay, so the scene has to keep this object alive.
    auto& pad = world.Find("Canvas/Look")->GetComponent<engine::TouchPad>()[0];
    for (int i = 0; i < frames; ++i) {
        // ApplyNext has to come before Step, because its events belong to the frame about to run.
        // After Step they would show up one frame late.
        script.ApplyNext(world);
        world.Step();
        engine::Input& in = world.Input();
        engine::VirtualInput& v = world.VirtualInput();
        // The part before the bar reads Input, the part after it reads VirtualInput and then the
        // touch pad. The spot checks search for these exact labels and spaces, so changing the
        // format means changing them too.
        out.push_back(
            fmt::format("{} W {} Space {} Fire2 {} M0 {} MY{} | H{:.3f} V{:.3f} MX{} Fire {} Jump {} pad{},{}",
                        world.FrameNumber(), Bits(in.GetKey(Key::W), in.GetKeyDown(Key::W), in.GetKeyUp(Key::W)),
                        Bits(in.GetKey(Key::Space), in.GetKeyDown(Key::Space), in.GetKeyUp(Key::Space)),
                        Bits(in.GetButton("Fire2"), in.GetButtonDown("Fire2"), in.GetButtonUp("Fire2")),
                        Bits(in.GetMouseButton(0), in.GetMouseButtonDown(0), in.GetMouseButtonUp(0)),
                        in.GetAxis("Mouse Y"), v.GetAxis("Horizontal"), v.GetAxis("Vertical"), v.GetAxis("Mouse X"),
                        Bits(v.GetButton("Fire"), v.GetButtonDown("Fire"), v.GetButtonUp("Fire")),
                        Bits(v.GetButton("Jump"), v.GetButtonDown("Jump"), v.GetButtonUp("Jump")), pad.FrameDelta().x,
                        pad.FrameDelta().y));
    }
    return out;
}

TEST(Input, AScriptReplaysTheSamePerFrameStateEveryTime) {
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(engine::InputScript::Load(HORDE_TEST_FIXTURES "/ui/scripts/play.txt", script, error)) << error;
    // Element i describes frame i + 1, so first[0] is the script's frame 1.
    const Frames first = Replay(script, 12);
    EXPECT_EQ(first, Replay(script, 12));
    // Spot checks that the replay did what the script says.
    EXPECT_NE(first[0].find("W HD-"), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("H0.500 V0.500"), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("Fire HD-"), std::string::npos) << first[0];
    // The trailing space ends the number, so MX20 cannot match a longer value such as MX200.
    EXPECT_NE(first[1].find("MX20 "), std::string::npos) << first[1];
    EXPECT_NE(first[2].find("Space HD-"), std::string::npos) << first[2];  // a tap within frame 3
    EXPECT_NE(first[3].find("Space --U"), std::string::npos) << first[3];
    EXPECT_NE(first[3].find("MX0.25 "), std::string::npos) << first[3];
    EXPECT_NE(first[3].find("Jump HD-"), std::string::npos) << first[3];
    EXPECT_NE(first[4].find("Jump --U"), std::string::npos) << first[4];
    EXPECT_NE(first[5].find("H0.000 V0.000"), std::string::npos) << first[5];
    EXPECT_NE(first[2].find("pad30,-10"), std::string::npos) << first[2];
    EXPECT_NE(first[6].find("Fire2 HD-"), std::string::npos) << first[6];
    EXPECT_NE(first[7].find("MY-1.5 "), std::string::npos) << first[7];
    EXPECT_NE(first[8].find("M0 HD-"), std::string::npos) << first[8];

    // What a recorder writes loads back to the same events.
    engine::InputRecorder recorder;
    for (const engine::InputEvent& e : script.Events()) recorder.Add(e);
    engine::InputScript again;
    ASSERT_TRUE(engine::InputScript::Parse(recorder.Text(), "recorded", again, error)) << error;
    // This has to be an ASSERT: the loop below indexes both lists by the length of one.
    ASSERT_EQ(again.Events().size(), script.Events().size());
    // Events are compared through their text form, and the replay after the loop then checks that
    // they also act the same.
    for (std::size_t i = 0; i < again.Events().size(); ++i)
        EXPECT_EQ(engine::FormatInputEvent(again.Events()[i]), engine::FormatInputEvent(script.Events()[i]));
    EXPECT_EQ(Replay(again, 12), first);
}

TEST(Input, AMalformedScriptNamesFileAndLineAndLoadsNothing) {
    engine::InputScript script;
    std::string error;
    // One good event is loaded first, so that a failed load has something it could wrongly clear
    // or add to.
    ASSERT_TRUE(engine::InputScript::Parse("1 key W down\n", "keep", script, error));
    EXPECT_FALSE(engine::InputScript::Load(HORDE_TEST_FIXTURES "/ui/scripts/bad.txt", script, error));
    EXPECT_EQ(error, HORDE_TEST_FIXTURES "/ui/scripts/bad.txt:4: y must be a finite number, found 'ten'");
    EXPECT_EQ(script.Events().size(), 1u);  // left as it was
    // An unreadable file has no line to blame, so its message goes straight from the file name to
    // the reason.
    EXPECT_FALSE(engine::InputScript::Load(HORDE_TEST_FIXTURES "/ui/scripts/none.txt", script, error));
    EXPECT_NE(error.find("none.txt: cannot read"), std::string::npos) << error;

    struct Case {
        const char* line;
        const char* error;
    };
    // Key names are case-sensitive: W is known, w is not. Axis names may hold spaces, so in 'Mouse
    // X fast' only the last word is taken as the value. A nan is refused even though it can be
    // read as a floating-point value.
    const Case cases[] = {
        {"0 key W down", "the frame must be a whole number from 1 up, found '0'"},
        {"x key W down", "found 'x'"},
        {"3 key Wx down", "unknown key 'Wx'"},
        {"3 key w down", "unknown key 'w'"},
        {"3 key W pressed", "expected 'down' or 'up', found 'pressed'"},
        {"3 key W", "expected '<frame> key <Key> down|up'"},
        {"3 mouse 3 down", "the mouse button must be a whole number from 0 to 2"},
        {"3 vaxis Mouse X fast", "the axis value must be a finite number, found 'fast'"},
        {"3 axis Horizontal nan", "finite number"},
        {"3 vbutton down", "expected '<frame> vbutton <name> down|up'"},
        {"3 touch 1 tap 10 10", "expected 'down', 'move' or 'up', found 'tap'"},
        {"3 touch -1 down 10 10", "the pointer id must be"},
        {"3 touch 1 down 10", "expected '<frame> touch <id> down|move|up <x> <y>'"},
        {"3 jump", "unknown event 'jump'"},
        {"3", "expected '<frame> <event> ...'"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("# header\n\n2 key A down  # fine\n") + c.line + "\n";
        EXPECT_FALSE(engine::InputScript::Parse(text, "s.txt", script, error)) << c.line;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind("s.txt:4: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
    }
}

}  // namespace
