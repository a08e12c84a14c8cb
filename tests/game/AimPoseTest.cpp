// Aiming brings each held weapon's sights to the middle of the view, and aiming out takes them
// back to the hip; the time-scale readout a player sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ArenaFixture.h"
#include "GameTest.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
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
    // Where the sights appear, in degrees right of and above the view's centre: the top of the
    // iron sights' front post (the front-most two centimetres of their mesh), or for a rifle
    // that aims through its scope the middle of the scope.
    engine::Vec2 SightInView(const std::string& path, bool scope) {
        const engine::Camera* view = world.Render().MainCamera();
        EXPECT_TRUE(view);
        const std::string part = "Player/Arms/" + path + (scope ? "/Model/Optic" : "/Model/IronSights");
        const auto& renderer = test::Get<engine::MeshRenderer>(world, part);
        const auto positions = renderer.mesh->Positions();
        Vec3 sight(0.0f);
        if (scope) {
            sight = (renderer.mesh->BoundsMin() + renderer.mesh->BoundsMax()) * 0.5f;
        } else {
            float front = -1e9f, top = -1e9f;
            for (const Vec3& p : positions) front = std::max(front, p.z);
            for (const Vec3& p : positions)
                if (p.z > front - 0.02f && p.y > top) top = p.y, sight = p;
        }
        const Vec3 p = view->GetTransform().InverseTransformPoint(renderer.GetTransform().TransformPoint(sight));
        return {glm::degrees(std::atan2(p.x, p.z)), glm::degrees(std::atan2(p.y, p.z))};
    }
};

TEST_F(AimPose, EveryWeaponBringsItsSightsToTheMiddleWhileAiming) {
    Load("Map2");
    struct Case {
        const char* path;
        bool platform;  // aims with the platform's "Fire2" held
        bool scope;     // aims through its scope, not iron sights
    };
    const Case cases[] = {{"Primary/Rifle", false, false},
                          {"Primary/Shotgun", true, false},
                          {"Primary/Sniper", true, true},
                          {"Primary/BoltAction", true, true},
                          {"Primary/GrenadeLauncher", false, false},
                          {"Primary/RocketLauncher", false, false},
                          {"Secondary/Handgun", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Hold(c.path);
        const engine::Vec2 hip = SightInView(c.path, c.scope);
        EXPECT_GT(std::abs(hip.x), 5.0f) << "at the hip the weapon is off to the side";
        Aim(true, c.platform);
        const engine::Vec2 aimed = SightInView(c.path, c.scope);
        const float halfView = world.Render().MainCamera()->fieldOfView * 0.5f;
        EXPECT_NEAR(aimed.x, 0.0f, 0.05f * halfView);
        if (c.scope) {
            EXPECT_NEAR(aimed.y, 0.0f, 0.25f * halfView) << "the scope is round the centre";
        } else {
            EXPECT_LT(aimed.y, 0.0f) << "the post sits just under the centre";
            EXPECT_GT(aimed.y, -0.15f * halfView);
        }
        Aim(false, c.platform);
        const engine::Vec2 back = SightInView(c.path, c.scope);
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
