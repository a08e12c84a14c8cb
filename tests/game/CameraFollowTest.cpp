/*
 * Drives the mouse-look component in a headless world through virtual input axes and reads back
 * its stored angle and the transforms. Vertical input turns the camera object and is limited,
 * while horizontal input turns the parent body and is not. Both tests step the world after setting
 * the axes, because the component reads them during a frame.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/input/VirtualInput.h"
#include "game/player/CameraFollow.h"
#include "game/player/FpsControllerVorn.h"
#include "support/TestWorld.h"

namespace {

using game::FPSControllerVorn::FpsControllerVorn;

TEST(CameraFollow, PitchClampTable) {
    // Sensitivity 60 × 1/60 s: an axis value of v moves v degrees per frame.
    struct Case {
        const char* what;
        // Both start and clamp are values of xAxisClamp, before and after the one frame. In the
        // first row 85 + 10 = 95 passes the limit, so 90 is expected in the field and on the
        // camera.
        float start;
        float input;
        float clamp;
        float pitch;
    };  // pitch: up positive
    const Case cases[] = {
        {"85 to 95 snaps straight up and drops the frame's pitch", 85.0f, 10.0f, 90.0f, 90.0f},
        {"exactly 90 is accepted without a snap", 85.0f, 5.0f, 90.0f, 90.0f},
        {"-85 to -95 snaps straight down", -85.0f, -10.0f, -90.0f, -90.0f},
        {"within range tilts as asked", 10.0f, 5.0f, 15.0f, 15.0f},
        {"at the top, downward input tilts down at once", 90.0f, -5.0f, 85.0f, 85.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessWorld world;
        engine::GameObject& body = world.CreateObject("Body");
        engine::GameObject& cam = world.CreateObject("Camera", &body);
        auto& look = cam.AddComponent<game::CameraFollow>();
        look.mouseXInputName = "Mouse X";
        look.mouseYInputName = "Mouse Y";
        look.mouseSensitivity = 60.0f;
        look.playerBody = &body.GetTransform();
        // The angle lives in two places, the field and the camera's rotation, so both must start
        // out agreeing. The rotation takes the negated value because a positive x angle looks
        // down.
        look.xAxisClamp = c.start;
        cam.GetTransform().SetEulerAngles({-c.start, 0.0f, 0.0f});
        world.VirtualInput().SetAxisValue("Mouse Y", c.input);
        world.VirtualInput().SetAxisValue("Mouse X", 30.0f);
        world.Step(1);
        EXPECT_NEAR(look.xAxisClamp, c.clamp, 1e-3f);
        EXPECT_NEAR(-FpsControllerVorn::NormalizeAngle(cam.GetTransform().EulerAngles().x), c.pitch, 0.05f);
        EXPECT_NEAR(body.GetTransform().EulerAngles().y, 30.0f, 1e-3f) << "yaw is never limited";
    }
}

TEST(CameraFollow, ZeroSensitivityNeverMoves) {
    test::HeadlessWorld world;
    engine::GameObject& body = world.CreateObject("Body");
    auto& look = world.CreateObject("Camera", &body).AddComponent<game::CameraFollow>();
    look.mouseXInputName = "Mouse X";
    look.mouseYInputName = "Mouse Y";
    look.playerBody = &body.GetTransform();
    // mouseSensitivity is not set in this test, so it holds only while the component's default is
    // zero.
    for (int i = 0; i < 30; ++i) {
        world.VirtualInput().SetAxisValue("Mouse X", 50.0f);
        world.VirtualInput().SetAxisValue("Mouse Y", 50.0f);
        world.Step(1);
    }
    EXPECT_EQ(body.GetTransform().EulerAngles(), engine::Vec3(0.0f));
    EXPECT_EQ(look.xAxisClamp, 0.0f);
}

}  // namespace
