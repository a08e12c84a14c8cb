// How the arenas look, read from the picture: the fill light, the fog and the quality setting.
// Each case stands a camera of its own in a stopped arena (the player rig and the interface put
// away) and measures patches at the middle of the view. Pictures land in the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/Client.h"
#include "client/MaterialTextures.h"
#include "client/SceneRenderer.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "support/TestWorld.h"

namespace {

class ArenaLook : public ::testing::Test {
protected:
    void Open(const char* scene) {
        world = std::make_unique<test::HeadlessWorld>();
        client::WindowSettings settings;
        settings.vsync = false;
        settings.audio = false;
        std::string error;
        client = client::Client::Create(*world, settings, error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(world->Scenes().LoadSceneNow(scene));
        Frames(2);
        world->Time().timeScale = 0.0f;  // no spawns, nothing moves into the view
        for (const char* path : {"Player", "Canvas", "CombatHud"}) {
            engine::GameObject* object = world->Find(path);
            ASSERT_TRUE(object) << path;
            object->SetActive(false);
        }
        camera = &world->CreateObject("LookCamera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        client.reset();
        world.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) client->Frame(1.0 / 60.0, false);
    }
    void UseQuality(engine::GraphicsQuality quality) {
        ASSERT_TRUE(world->Settings().OverrideForRun("graphicsQuality", static_cast<float>(quality)));
    }
    // The mean luminance (Rec. 709, 0-255) of the middle of the view, `w` × `h` of the picture
    // wide and high, seen from `at` looking along `yaw` degrees (and down `pitch` degrees).
    double LuminanceSeen(engine::Vec3 at, float yaw, const std::string& picture, float w = 0.2f, float h = 0.2f,
                         float pitch = 0.0f) {
        camera->GetTransform().SetPosition(at);
        camera->GetTransform().SetEulerAngles({pitch, yaw, 0.0f});
        Frames(3);  // the shadow map and a changed look catch up
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        client->ReadPixels(rgba, width, height);
        std::string error;
        EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/" + picture, error)) << error;
        double sum = 0.0;
        int n = 0;
        const auto part = [](int size, float fraction) {
            return static_cast<int>(static_cast<float>(size) * fraction);
        };
        const int x0 = part(width, 0.5f - w * 0.5f), x1 = part(width, 0.5f + w * 0.5f);
        const int y0 = part(height, 0.5f - h * 0.5f), y1 = part(height, 0.5f + h * 0.5f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            }
        return n ? sum / n : 0.0;
    }

    std::unique_ptr<test::HeadlessWorld> world;
    std::unique_ptr<client::Client> client;
    engine::GameObject* camera = nullptr;
};

struct QualityCase {
    engine::GraphicsQuality quality;
    const char* name;
};
const QualityCase kQualities[] = {{engine::GraphicsQuality::Low, "low"}, {engine::GraphicsQuality::High, "high"}};

// Map1's middle wall (10 × 3 × 1 m across the arena at z = 9) faces the sun on its south side
// and away from it on its north side; each is seen square on from 5 m.
TEST_F(ArenaLook, AWallsShadedSideIsDarkerThanItsLitSideButNotBlack) {
    Open("Map1");
    for (const QualityCase& q : kQualities) {
        SCOPED_TRACE(q.name);
        UseQuality(q.quality);
        const double lit = LuminanceSeen({0.0f, 1.5f, 3.5f}, 0.0f, std::string("wall-lit-") + q.name + ".png");
        EXPECT_EQ(client->Renderer().Look(), client->Renderer().LookFor(q.quality)) << "the setting's look is drawn";
        const double shaded = LuminanceSeen({0.0f, 1.5f, 14.5f}, 180.0f, std::string("wall-shaded-") + q.name + ".png");
        EXPECT_GT(shaded, 40.0) << "the shaded side takes the sky's light";
        EXPECT_GE(lit / shaded, 1.5) << lit << " against " << shaded;
        EXPECT_LE(lit / shaded, 4.0) << lit << " against " << shaded;
    }
}

// The ground casts no shadow of its own (nothing lies below it) but still takes the others': the
// ground just north of Map1's middle wall lies in the wall's shadow, the ground 5 m further north
// in the sun (from the south-east, 50 degrees up). Both are seen straight down from 3 m.
TEST_F(ArenaLook, TheGroundTakesAWallsShadow) {
    Open("Map1");
    for (const QualityCase& q : kQualities) {
        SCOPED_TRACE(q.name);
        UseQuality(q.quality);
        const double shadowed = LuminanceSeen({0.0f, 3.0f, 10.5f}, 0.0f,
                                              std::string("ground-shadowed-") + q.name + ".png", 0.1f, 0.1f, 90.0f);
        const double lit = LuminanceSeen({0.0f, 3.0f, 15.5f}, 0.0f, std::string("ground-lit-") + q.name + ".png", 0.1f,
                                         0.1f, 90.0f);
        EXPECT_GE(lit / shadowed, 1.4) << lit << " against " << shadowed;
    }
}

// Map2's north wall seen square on from 4 m and from 49 m, along a line clear of the cover: the
// far view of the same face is hazed toward the sky's bright horizon.
TEST_F(ArenaLook, FogLightensTheFarWall) {
    Open("Map2");
    for (const QualityCase& q : kQualities) {
        SCOPED_TRACE(q.name);
        UseQuality(q.quality);
        const double near = LuminanceSeen({15.0f, 2.5f, 21.0f}, 0.0f, std::string("fog-near-") + q.name + ".png", 0.1f,
                                          0.02f);
        const double far = LuminanceSeen({15.0f, 2.5f, -24.0f}, 0.0f, std::string("fog-far-") + q.name + ".png", 0.1f,
                                         0.02f);
        EXPECT_GT(far, near + 15.0) << far << " against " << near;
    }
}

// The textures repeat over walls and ground: a seam at a layer's edge would draw a line every
// tile. Across each edge the texels differ no more than neighbours inside the layer do, and each
// layer averages to its tint (a multiplier of 1, stored halved). One layer for each surface.
TEST(ProceduralMaterials, EachLayerTilesWithoutASeamAndKeepsItsTint) {
    const client::MaterialImages& images = client::ProceduralMaterials();
    constexpr int n = client::MaterialImages::kSize;
    ASSERT_EQ(images.layers, static_cast<int>(engine::SurfaceMaterial::Wood));
    ASSERT_EQ(images.rgba.size(), static_cast<std::size_t>(images.layers) * n * n * 4);
    EXPECT_EQ(&images, &client::ProceduralMaterials()) << "made once per process";
    for (int layer = 0; layer < images.layers; ++layer) {
        SCOPED_TRACE(layer);
        auto at = [&](int x, int y) {
            const std::uint8_t* p = &images.rgba[((static_cast<std::size_t>(layer) * n + y) * n + x) * 4];
            return (p[0] + p[1] + p[2]) / 3.0;
        };
        double inside = 0.0, across = 0.0, sum = 0.0;
        for (int i = 0; i < n; ++i) {
            across += std::abs(at(n - 1, i) - at(0, i)) + std::abs(at(i, n - 1) - at(i, 0));
            for (int j = 0; j + 1 < n; ++j)
                inside += std::abs(at(j + 1, i) - at(j, i)) + std::abs(at(i, j + 1) - at(i, j));
            for (int j = 0; j < n; ++j) sum += at(j, i);
        }
        inside /= n - 1;
        EXPECT_LE(across, inside * 1.5 + 1.0)
            << "across the edge " << across / (2 * n) << ", inside " << inside / (2 * n);
        EXPECT_NEAR(sum / (n * n), 127.5, 3.0);
    }
}

}  // namespace
