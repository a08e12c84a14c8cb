/*
 * Fills the given world in one pass: a tagged camera, a directional light and a ground, then a
 * body with a head and two arms for each figure. Head and arms are children placed in the body's
 * local space, so only the body needs a world position. Nothing is cleared first, so a second call
 * adds a second set of objects.
 */
#include "client/FigureScene.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderers.h"

namespace client {

void BuildFigureScene(engine::World& world, int figures) {
    auto mesh = [&](const char* name) { return world.Assets().Find<engine::Mesh>(name); };
    auto& camera = world.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<engine::Camera>();
    camera.GetTransform().SetPosition({0.0f, 6.0f, -14.0f});
    camera.GetTransform().SetEulerAngles({18.0f, 0.0f, 0.0f});
    auto& sun = world.CreateObject("Sun");
    auto& light = sun.AddComponent<engine::Light>();
    // DrawList's default sun casts no shadows, so the shadow pass depends on this light being
    // directional with shadows on.
    light.lightType = engine::LightType::Directional;
    light.shadows = engine::LightShadows::Soft;
    sun.GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    auto& ground = world.CreateObject("Ground");
    ground.AddComponent<engine::MeshRenderer>().mesh = mesh("Plane");
    ground.GetTransform().SetLocalScale({10.0f, 1.0f, 10.0f});
    // Rows of ten, 2.2 m apart, the nearest row in front of the camera.
    for (int i = 0; i < figures; ++i) {
        auto& figure = world.CreateObject("Figure");
        // Column i % 10 sets x and row i / 10 sets z: figure 37 is in column 7 of row 3, at x =
        // 15.4 - 10 = 5.4 and z = 6.6.
        figure.GetTransform().SetPosition(
            {static_cast<float>(i % 10) * 2.2f - 10.0f, 1.0f, static_cast<float>(i / 10) * 2.2f});
        auto& body = figure.AddComponent<engine::MeshRenderer>();
        body.mesh = mesh("Capsule");
        // Red rises by column from 0.3 to 0.93; blue falls by row and stays above zero through row
        // 13, so for up to 140 figures.
        body.color = {0.3f + 0.07f * static_cast<float>(i % 10), 0.4f, 0.8f - 0.06f * static_cast<float>(i / 10), 1.0f};
        auto& head = world.CreateObject("Head", &figure);
        head.GetTransform().SetLocalPosition({0.0f, 1.2f, 0.0f});
        head.GetTransform().SetLocalScale(engine::Vec3(0.6f));
        head.AddComponent<engine::MeshRenderer>().mesh = mesh("Sphere");
        for (float side : {-1.0f, 1.0f}) {
            auto& arm = world.CreateObject("Arm", &figure);
            arm.GetTransform().SetLocalPosition({side * 0.65f, 0.2f, 0.0f});
            arm.GetTransform().SetLocalScale({0.25f, 1.1f, 0.25f});
            auto& r = arm.AddComponent<engine::MeshRenderer>();
            r.mesh = mesh("Cube");
            r.color = {0.8f, 0.3f, 0.2f, 1.0f};
        }
    }
}

}  // namespace client
