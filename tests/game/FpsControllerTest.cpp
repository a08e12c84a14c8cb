/*
 * Drives the first-person controller through a simulated player rig and checks how it moves,
 * jumps, looks and repairs its settings. Each test builds its own rig, a new one for each table
 * row, feeds it virtual, queued or touch input, steps the world and then reads the body's
 * velocity, the transforms or the controller's fields. Input must be in place before the step that
 * is meant to see it, so the order of setting and stepping matters throughout.
 */
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"

#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "tests/game/PlayerRig.h"

namespace {

using game::FPSControllerVorn::FpsControllerVorn;

// The vertical part is dropped, so falling or settling on the floor does not count as walking
// speed.
float Horizontal(engine::Vec3 v) { return glm::length(engine::Vec3(v.x, 0.0f, v.z)); }

// Sets both axes again before every step. The frame count is seconds times 60, cut to a whole
// number: 0.5 gives 30 frames and 1/60 gives a single one.
void Hold(test::PlayerRig& rig, float horizontal, float vertical, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
        rig.world.VirtualInput().SetAxisValue("Horizontal", horizontal);
        rig.world.VirtualInput().SetAxisValue("Vertical", vertical);
        rig.world.Step(1);
    }
}

// Both axes at 1 make an input of length 1.41. Used as it is, that would give about 7.07 instead
// of 5, far outside the 0.1 tolerance.
TEST(FpsController, WalksAtWalkingSpeedAndDiagonalsAreNoFaster) {
    struct Case {
        const char* what;
        float h, v;
        engine::Vec3 direction;
    };
    const Case cases[] = {
        {"forward", 0.0f, 1.0f, {0, 0, 1}},
        {"diagonal", 1.0f, 1.0f, glm::normalize(engine::Vec3(1, 0, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlayerRig rig;
        rig.world.RunFor(0.5);  // settle on the floor
        Hold(rig, c.h, c.v, 1.0f);
        const engine::Vec3 v = rig.Body().Velocity();
        EXPECT_NEAR(Horizontal(v), 5.0f, 0.1f);
        // A dot product above 0.99 keeps the heading within about 8 degrees of the wanted
        // direction.
        EXPECT_GT(glm::dot(glm::normalize(engine::Vec3(v.x, 0, v.z)), c.direction), 0.99f);
        Hold(rig, 0.0f, 0.0f, 0.5f);
        EXPECT_LT(Horizontal(rig.Body().Velocity()), 0.05f) << "no input stops the body";
        EXPECT_EQ(rig.world.Log().Count(engine::LogLevel::Error), 0) << "the shipped rig runs clean";
    }
}

TEST(FpsController, RunsAndSwitchesToTheRunningLoopOnlyInTheFrameTheButtonWentDown) {
    test::PlayerRig rig;
    rig.world.RunFor(0.5);
    Hold(rig, 0.0f, 1.0f, 0.5f);
    auto& source = *rig.body->GetComponent<engine::AudioSource>();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.clip, rig.Controller().walkingSound);
    rig.world.Input().QueueButton("Fire3", true);
    // One frame exactly, so the button's press is still new when the clip is read.
    Hold(rig, 0.0f, 1.0f, 1.0f / 60.0f);
    EXPECT_EQ(source.clip, rig.Controller().runningSound);
    EXPECT_TRUE(source.IsPlaying());
    Hold(rig, 0.0f, 1.0f, 1.0f / 60.0f);  // still held, no longer just down
    EXPECT_EQ(source.clip, rig.Controller().walkingSound);
}

TEST(FpsController, JumpsOnlyWhenGrounded) {
    test::PlayerRig rig;
    rig.world.RunFor(0.5);
    ASSERT_TRUE(rig.Controller()._isGrounded);
    rig.world.VirtualInput().SetButtonDown("Jump");
    rig.world.Step(1);
    // The impulse of 35 is divided by the mass. The tolerance leaves room for what gravity takes
    // during the same step.
    EXPECT_NEAR(rig.Body().Velocity().y, 35.0f / rig.Body().mass, 0.5f);
    rig.world.VirtualInput().SetButtonUp("Jump");
    rig.world.RunFor(0.2);
    ASSERT_FALSE(rig.Controller()._isGrounded);
    const float rising = rig.Body().Velocity().y;
    rig.world.VirtualInput().SetButtonDown("Jump");
    rig.world.Step(1);
    // With only gravity acting, the upward speed must have dropped since the last reading; another
    // impulse would have raised it.
    EXPECT_LT(rig.Body().Velocity().y, rising) << "no second impulse in mid-air";
}

TEST(FpsController, AirborneMoveIntoAWallAddsNoForce) {
    test::PlayerRig rig({0.0f, 5.0f, 0.0f});  // falling the whole test
    engine::GameObject& wall = rig.world.CreateObject("Wall");
    // The wall is 1 thick, so its near face lies 0.5 before its centre, at z = 0.415, against the
    // capsule's front at 0.41.
    wall.GetTransform().SetPosition({0.0f, 5.0f, 0.41f + 0.005f + 0.5f});  // 5 mm from the capsule's front
    wall.AddComponent<engine::BoxCollider>().size = {4.0f, 10.0f, 1.0f};
    rig.world.Step(2);
    Hold(rig, 0.0f, 1.0f, 0.2f);
    EXPECT_LT(Horizontal(rig.Body().Velocity()), 0.01f);
    // The wall's contact alone could hold the body still. An exact zero here shows that the
    // controller keeps no forward speed of its own either.
    EXPECT_EQ(rig.Controller()._velocityZ.Current(), 0.0f);
}

TEST(FpsController, VerticalLookStopsShortOfStraightUpAndDown) {
    for (float input : {10.0f, -10.0f}) {
        SCOPED_TRACE(input);
        test::PlayerRig rig;
        // Far more input than the range needs, so the view ends up resting against its limit.
        for (int i = 0; i < 600; ++i) {
            rig.world.VirtualInput().SetAxisValue("Mouse Y", input);
            rig.world.Step(1);
        }
        const engine::Transform& arms = rig.world.Find("Player/Arms")->GetTransform();
        EXPECT_GT(std::abs(FpsControllerVorn::NormalizeAngle(arms.EulerAngles().x)), 89.0f);
        // Past straight up or down the view would flip over and its up would point below the horizon.
        EXPECT_GT(arms.Up().y, 0.0f);
        EXPECT_EQ(rig.body->GetTransform().EulerAngles().x, 0.0f) << "the body only yaws";
    }
}

// The sensitivity turns on a drag length of 20 per frame: more gives 30, less gives 3.4, and
// exactly 20 leaves the previous value.
TEST(FpsController, TouchPadDragSpeedSetsTheLookSensitivity) {
    struct Case {
        const char* what;
        std::vector<float> drags;
        float after;
    };
    const Case cases[] = {
        {"fast drag", {25.0f}, 30.0f},
        {"slow drag", {5.0f}, 3.4f},
        {"exactly 20 after a fast one keeps 30", {25.0f, 20.0f}, 30.0f},
        {"exactly 20 after a slow one keeps 3.4", {5.0f, 20.0f}, 3.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlayerRig rig;
        rig.world.Time().fixedDeltaTime = 1.0f / 60.0f;  // one physics step per frame
        rig.world.Step(1);
        const auto& pad = *rig.world.Find("Player/HUD/Look")->GetComponent<engine::TouchPad>();
        float x = 1000.0f;
        rig.world.Ui().PointerDown(1, x, 360.0f);
        rig.world.Step(1);
        for (float drag : c.drags) {
            // The position accumulates: drags of 25 and 20 move the finger from 1000 to 1025 and
            // then to 1045.
            rig.world.Ui().PointerMove(1, x += drag, 360.0f);
            rig.world.Step(1);  // latched here; the next frame's physics step reads it
            ASSERT_NEAR(glm::length(pad.FrameDelta()), drag, 1e-3f);
        }
        rig.world.Step(1);
        EXPECT_FLOAT_EQ(rig.Controller().mouseSensitivity, c.after);
    }
}

TEST(FpsController, OutOfRangeLimitsAreClampedAndSwapped) {
    struct Case {
        float min, max;
        const char* warning;
        float wantMin, wantMax;
    };
    const Case cases[] = {
        {-120.0f, 90.0f, "Rotation restrictions should be between -90 and 90 degrees.", -90.0f, 90.0f},
        {60.0f, 30.0f, "maxVerticalAngle should be greater than minVerticalAngle.", 30.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        test::PlayerRig rig;
        rig.Controller().minVerticalAngle = c.min;
        rig.Controller().maxVerticalAngle = c.max;
        // The limits were changed before this first step, and the repair, with its warning,
        // happens within it.
        rig.world.Step(1);
        EXPECT_TRUE(rig.world.Log().Contains(engine::LogLevel::Warning, c.warning));
        EXPECT_EQ(rig.Controller().minVerticalAngle, c.wantMin);
        EXPECT_EQ(rig.Controller().maxVerticalAngle, c.wantMax);
    }
}

TEST(FpsController, FollowerRigsStandAtTheOffsetWithTheBodysRotation) {
    test::PlayerRig rig;
    engine::GameObject& follower = rig.world.CreateObject("Follower");
    rig.Controller().Player9 = &follower;
    rig.Controller().pos = {1.0f, 0.0f, 2.0f};
    rig.body->GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    rig.world.Step(1);
    // The offset is in the body's own space: at a yaw of 90 degrees and unit scale, (1, 0, 2)
    // becomes (2, 0, -1) in the world. A follower placed by the raw offset would fail.
    const engine::Vec3 want = rig.body->GetTransform().TransformPoint({1.0f, 0.0f, 2.0f});
    EXPECT_LT(glm::length(follower.GetTransform().Position() - want), 1e-3f);
    EXPECT_NEAR(follower.GetTransform().EulerAngles().y, rig.body->GetTransform().EulerAngles().y, 1e-3f);
}

}  // namespace
