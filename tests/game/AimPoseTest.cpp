// Aiming brings each held weapon's sights to the middle of the view, and aiming out takes them
// back to the hip; the time-scale readout a player sees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ArenaFixture.h"
#include "GameTest.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"
#include "engine/ui/Graphics.h"
#include "game/weapons/Firearms.h"

namespace {

using engine::Vec3;

class AimPose : public test::Arena {
protected:
    // Shows only `path` (below Player/Arms) as the held weapon.
    void Hold(const std::string& path) {
        const bool primary = path.rfind("Primary/", 0) == 0;
        test::Object(world, "Player/Arms/Primary").SetActive(primary);
        test::Object(world, "Player/Arms/Secondary").SetActive(!primary);
        for (engine::Transform* slot : {&test::Object(world, "Player/Arms/Primary").GetTransform(),
                                        &test::Object(world, "Player/Arms/Secondary").GetTransform()})
            for (engine::Transform* w : slot->Children()) w->GetGameObject().SetActive(false);
        test::Object(world, "Player/Arms/" + path).SetActive(true);
        world.Step();
    }
    // The weapon's aim control for a second: on-screen presses (one every other frame, as a
    // button can go down only after it went up) or the platform's held "Fire2".
    void Aim(bool in, bool platform) {
        if (platform) world.Input().QueueButton("Fire2", in);
        for (int frame = 0; frame < 60; ++frame) {
            if (!platform && frame % 2 == 0) {
                world.VirtualInput().SetButtonDown(in ? "Aiming" : "NotAiming");
                world.VirtualInput().SetButtonUp(in ? "Aiming" : "NotAiming");
            }
            world.Step();
        }
    }
    // Where the top of the iron sights' post appears: degrees right of and above the view's centre.
    engine::Vec2 SightInView(const std::string& path) {
        const engine::Camera* view = world.Render().MainCamera();
        EXPECT_TRUE(view);
        const engine::Transform& post = test::Object(world, "Player/Arms/" + path + "/Model/IronSights").GetTransform();
        const Vec3 top = post.TransformPoint(Vec3(0.0f, 0.5f, 0.0f));
        const Vec3 p = view->GetTransform().InverseTransformPoint(top);
        return {glm::degrees(std::atan2(p.x, p.z)), glm::degrees(std::atan2(p.y, p.z))};
    }
};

TEST_F(AimPose, EveryWeaponBringsItsSightsToTheMiddleWhileAiming) {
    Load("Map2");
    struct Case {
        const char* path;
        bool platform;  // aims with the platform's "Fire2" held
    };
    const Case cases[] = {{"Primary/Rifle", false},           {"Primary/Shotgun", true},
                          {"Primary/Sniper", true},           {"Primary/BoltAction", true},
                          {"Primary/GrenadeLauncher", false}, {"Primary/RocketLauncher", false},
                          {"Secondary/Handgun", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Hold(c.path);
        const engine::Vec2 hip = SightInView(c.path);
        EXPECT_GT(std::abs(hip.x), 10.0f) << "at the hip the weapon is off to the side";
        Aim(true, c.platform);
        const engine::Vec2 aimed = SightInView(c.path);
        const float halfView = world.Render().MainCamera()->fieldOfView * 0.5f;
        EXPECT_NEAR(aimed.x, 0.0f, 0.05f * halfView);
        EXPECT_LT(aimed.y, 0.0f) << "the post sits just under the centre";
        EXPECT_GT(aimed.y, -0.15f * halfView);
        Aim(false, c.platform);
        const engine::Vec2 back = SightInView(c.path);
        EXPECT_NEAR(back.x, hip.x, 0.01f);
        EXPECT_NEAR(back.y, hip.y, 0.01f);
    }
}

TEST_F(AimPose, SpeedReadoutLabelsTheTimeScaleOnlyWhenItIsNotNormal) {
    Load("Map2");
    auto& label = test::Get<engine::Text>(world, "Player/Arms/Primary/Rifle/Hud/SpeedText");
    auto& written = test::Get<engine::Text>(world, "Player/Arms/Primary/Rifle/Hud/TimescaleText");
    EXPECT_FALSE(written.IsEnabled()) << "the firearm's own text is read, not drawn";
    EXPECT_FALSE(label.IsEnabled());
    struct Case {
        engine::Key key;
        const char* shown;  // null: hidden
    };
    const Case cases[] = {
        {engine::Key::Alpha2, "speed 0.5"}, {engine::Key::Alpha5, "speed 0.0"}, {engine::Key::Alpha1, nullptr}};
    for (const Case& c : cases) {
        world.Input().QueueKey(c.key, true);
        world.Step();
        world.Input().QueueKey(c.key, false);
        world.Step();
        EXPECT_EQ(label.IsEnabled(), c.shown != nullptr) << written.GetText();
        if (c.shown) {
            EXPECT_EQ(label.GetText(), c.shown);
        }
    }
    EXPECT_EQ(written.GetText(), "1.0") << "what the firearm writes stays its own";
}

}  // namespace
