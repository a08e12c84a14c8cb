// Projectiles as the player sees them in an arena, under a real (virtual) display: a bullet is a
// thin tracer, small up close and still there far away. Each picture is drawn twice from the same
// state, with and without the bullet's renderers, so what differs is the bullet alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/Client.h"
#include "client/DrawList.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"
#include "support/TestWorld.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class ProjectileLook : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<test::HeadlessWorld>();
        client::WindowSettings settings;
        settings.vsync = false;
        settings.audio = false;
        std::string error;
        client = client::Client::Create(*world, settings, error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(world->Scenes().LoadSceneNow("Map2"));
        Frames(3);
        // The touch controls and the HUD: only the scene is in the picture.
        world->Find("Canvas")->SetActive(false);
        world->Find("Player/HUD")->SetActive(false);
    }
    void TearDown() override {
        client.reset();
        world.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) client->Frame(1.0 / 60.0, false);
    }
    engine::Camera& View() { return *world->Render().MainCamera(); }

    // The last frame drawn with and without `bullet`'s renderers: the pixels whose colour moved
    // by more than a little, as a mask over the picture.
    std::vector<bool> BulletPixels(engine::GameObject& bullet, const char* picture) {
        std::vector<std::uint8_t> with, without;
        client->Draw();
        client->ReadPixels(with, w, h);
        std::string error;
        EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/" + picture, error)) << error;
        auto* mesh = bullet.GetComponent<engine::MeshRenderer>();
        auto* trail = bullet.GetComponent<engine::TrailRenderer>();
        if (mesh) world->Render().Remove(*mesh);
        if (trail) world->Render().Remove(*trail);
        client->Draw();
        client->ReadPixels(without, w, h);
        if (mesh) world->Render().Add(*mesh);
        if (trail) world->Render().Add(*trail);
        std::vector<bool> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < mask.size(); ++i) {
            int change = 0;
            for (int c = 0; c < 3; ++c) change += std::abs(int(with[i * 4 + c]) - int(without[i * 4 + c]));
            mask[i] = change > 24;
        }
        return mask;
    }
    static double Share(const std::vector<bool>& mask) {
        return static_cast<double>(std::count(mask.begin(), mask.end(), true)) / static_cast<double>(mask.size());
    }
    // Where the drawn view puts a point, in pixels from the top left.
    Vec2 OnScreen(Vec3 point) {
        const client::DrawView view = client::DrawView::Of(View(), w, h, &world->Render().Shake());
        const engine::Vec4 clip = view.viewProjection * engine::Vec4(point, 1.0f);
        return {(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w),
                (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h)};
    }
    bool LitNear(const std::vector<bool>& mask, Vec2 at, int radius) const {
        for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y)
            for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<std::size_t>(y) * w + x]) return true;
        return false;
    }
    engine::GameObject* Newest(const char* name) {
        engine::GameObject* found = nullptr;
        for (const auto& object : world->Objects())
            if (object->Name() == name && !object->IsDestroyRequested()) found = object.get();
        return found;
    }

    std::unique_ptr<test::HeadlessWorld> world;
    std::unique_ptr<client::Client> client;
    int w = 0, h = 0;
};

// The rifle's own shot, frame by frame as it leaves the muzzle: never more than a sliver of the view.
TEST_F(ProjectileLook, ABulletLeavingTheMuzzleCoversUnderHalfAPercentOfTheView) {
    Frames(10);  // past the rifle's first period
    world->VirtualInput().SetButtonDown("Fire");
    Frames(1);
    world->VirtualInput().SetButtonUp("Fire");
    engine::GameObject* bullet = Newest("Bullet");
    ASSERT_TRUE(bullet) << "the rifle fired";
    double largest = 0.0;
    for (int frame = 1; frame <= 4 && !bullet->IsDestroyRequested(); ++frame) {
        const std::vector<bool> mask = BulletPixels(*bullet, ("bullet-near-" + std::to_string(frame) + ".png").c_str());
        largest = std::max(largest, Share(mask));
        EXPECT_LT(Share(mask), 0.005) << "frame " << frame;
        Frames(1);
    }
    EXPECT_GT(largest, 0.0) << "the bullet shows at all";
}

// A tracer crossing the sky 50 m out lights pixels all along its path, in a line a few pixels wide.
TEST_F(ProjectileLook, ABulletFiftyMetresAwayLightsPixelsAlongItsPath) {
    const engine::Transform& eye = View().GetTransform();
    const Vec3 ahead = glm::normalize(eye.Forward() + Vec3(0.0f, 0.25f, 0.0f));  // over the walls, against the sky
    // Slanting across the view, so no row or column of pixels lines up with it by chance.
    const Vec3 across = glm::normalize(glm::cross(Vec3(0.0f, 1.0f, 0.0f), ahead) + Vec3(0.0f, 0.25f, 0.0f));
    const Vec3 start = eye.Position() + ahead * 50.0f - across * 10.0f;
    engine::Ref<engine::GameObject> bullet = world->Instantiate("Bullet", start, engine::math::LookRotation(across));
    ASSERT_TRUE(bullet);
    bullet->GetComponent<engine::Rigidbody>()->SetVelocity(across * 400.0f);
    Frames(3);
    const auto points = bullet->GetComponent<engine::TrailRenderer>()->Points();
    ASSERT_GE(points.size(), 3u);
    const std::vector<bool> mask = BulletPixels(*bullet, "bullet-far.png");
    const Vec2 from = OnScreen(points.front().position), to = OnScreen(points.back().position);
    const float length = glm::length(to - from);
    ASSERT_GT(length, 100.0f) << "the path crosses a good stretch of the view";
    int lit = 0, samples = 0;
    for (float t = 0.02f; t < 0.98f; t += 0.02f, ++samples) lit += LitNear(mask, glm::mix(from, to, t), 1);
    EXPECT_GE(lit, samples * 95 / 100) << lit << " of " << samples << " points along the path";
    const double covered = Share(mask) * w * h;
    EXPECT_LT(covered, length * 5.0) << "a thin line, not a smear";
}

// A launcher grenade bursting on the ground ahead: the drawn view shakes while the World's camera
// stays put; a second later smoke hangs over the spot and debris lies about it, drawn, not
// simulated.
TEST_F(ProjectileLook, ABlastAheadShakesOnlyTheDrawnViewAndLeavesSmokeAndDebris) {
    const engine::Transform& eye = View().GetTransform();
    const Vec3 flat = glm::normalize(Vec3(eye.Forward().x, 0.0f, eye.Forward().z));
    engine::Ref<engine::GameObject> shell = world->Instantiate("LauncherGrenade", eye.Position() + flat * 7.0f,
                                                               engine::math::LookRotation(Vec3(0.0f, -1.0f, 0.0f)));
    ASSERT_TRUE(shell);
    const engine::Quat aim = eye.Rotation();
    engine::ParticleSystem* blast = nullptr;
    for (int frame = 0; frame < 30 && !blast; ++frame) {
        Frames(1);
        if (engine::GameObject* explosion = Newest("Explosion"))
            blast = explosion->GetComponent<engine::ParticleSystem>();
    }
    ASSERT_TRUE(blast) << "the grenade went off";
    Frames(2);
    const client::DrawView drawn = client::DrawView::Of(View(), 1280, 720, &world->Render().Shake());
    EXPECT_GT(world->Render().Shake().Amount(), 0.3f) << "7 m away";
    EXPECT_NE(drawn.view, View().ViewMatrix()) << "the drawn view is shaken";
    EXPECT_LT(glm::length(glm::eulerAngles(glm::inverse(aim) * eye.Rotation())), 1e-4f)
        << "the World's camera, which aims, is not";

    Frames(50);
    std::vector<std::uint8_t> with, without;
    client->Draw();
    client->ReadPixels(with, w, h);
    std::string error;
    EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/blast-smoke.png", error)) << error;
    int chunks = 0, puffs = 0;
    for (const engine::Particle& p : blast->Particles()) {
        if (p.look == engine::ParticleLook::Chunk) {
            ++chunks;
            EXPECT_GE(p.position.y, p.floor - 1e-3f) << "debris lands on the floor, never under it";
        }
        if (p.look == engine::ParticleLook::Puff) ++puffs;
    }
    EXPECT_GT(chunks, 0) << "debris still about";
    EXPECT_GT(puffs, 0) << "smoke still hanging";
    world->Render().Remove(*blast);
    client->Draw();
    client->ReadPixels(without, w, h);
    world->Render().Add(*blast);
    // Smoke is darker than what it hangs in front of, over a good patch of the view.
    std::size_t darker = 0;
    for (std::size_t i = 0; i < with.size(); i += 4)
        if (with[i] + with[i + 1] + with[i + 2] + 30 < without[i] + without[i + 1] + without[i + 2]) ++darker;
    EXPECT_GT(static_cast<double>(darker) / static_cast<double>(w * h), 0.01);
}

}  // namespace
