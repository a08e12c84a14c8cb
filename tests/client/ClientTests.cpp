// The window build under a real (virtual) display: what the picture shows, and device events
// reaching the virtual input.
#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/Backdrop.h"
#include "client/Client.h"
#include "client/DrawList.h"
#include "client/FontLookup.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/UiSystem.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "game/enemies/HelicopterController.h"
#include "game/frontend/SettingsMenu.h"
#include "game/hud/CombatHud.h"
#include "game/player/PlayerHealth.h"
#include "game/weapons/Firearms.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Mean colour of a rectangle given in fractions of the image, top-left origin.
Rgb Mean(const std::vector<std::uint8_t>& rgba, int w, int h, float x0, float y0, float x1, float y1) {
    Rgb sum;
    int n = 0;
    const auto clamp = [](float f, int size) {
        return std::clamp(static_cast<int>(f * static_cast<float>(size)), 0, size);
    };
    for (int y = clamp(y0, h); y < clamp(y1, h); ++y)
        for (int x = clamp(x0, w); x < clamp(x1, w); ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            sum.r += p[0], sum.g += p[1], sum.b += p[2];
            ++n;
        }
    if (n == 0) return {};
    return {sum.r / n, sum.g / n, sum.b / n};
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<test::HeadlessWorld>();
        client::WindowSettings settings;
        settings.vsync = false;
        settings.audio = false;
        std::string error;
        client = client::Client::Create(*world, settings, error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(world->Scenes().LoadSceneNow("Demo"));
    }
    void TearDown() override {
        client.reset();
        world.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) client->Frame(1.0 / 60.0, false);
    }
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    SDL_Event Finger(Uint32 type, engine::Vec2 pixel, SDL_FingerID id) {
        int w = 0, h = 0;
        SDL_GetWindowSize(client->Window(), &w, &h);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = pixel.x / static_cast<float>(w);
        e.tfinger.y = pixel.y / static_cast<float>(h);
        return e;
    }
    SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    engine::Vec2 CentreOf(const char* path) {
        engine::ScreenRect rect;
        engine::GameObject* object = world->Find(path);
        EXPECT_TRUE(object && world->Ui().GetScreenRect(*object, rect)) << path;
        return rect.Center();
    }

    std::unique_ptr<test::HeadlessWorld> world;
    std::unique_ptr<client::Client> client;
};

// Found on the system at run time, as an installed game must (fonts-dejavu-core is installed).
TEST(Font, TheInterfaceFontIsFoundOnTheSystem) {
    std::string looked;
    const std::string file = client::FindInterfaceFont(looked);
    EXPECT_EQ(std::filesystem::path(file).filename(), "DejaVuSans.ttf") << looked;
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// A screenshot run reads no player's folder, only the one it is given: the stored left-handed
// layout moves the stick from the lower left to the lower right.
TEST(CommandLine, ScreenshotsUseTheSettingsOfTheFolderGivenOnly) {
    test::TempDir dir("shot");
    const std::string settings = "{\"version\": 1, \"leftHanded\": true}\n";
    for (const char* folder : {"given", "home/.local/share/horde"}) {
        std::filesystem::create_directories(dir / folder);
        std::ofstream(dir / folder / "settings.json") << settings;
    }
    // Brightness of two spots inside the stick's base, plain and mirrored, clear of the fire button.
    struct Spots {
        double left = 0, right = 0;
    };
    const auto shoot = [&](const std::string& flags, Spots& spots) {
        const std::string png = (dir / "shot.png").string();
        const std::string command = "env -u XDG_DATA_HOME -u HORDE_DATA_DIR HOME=" + (dir / "home").string() + " " +
                                    HORDE_EXECUTABLE + " --scene Demo --screenshot " + png +
                                    " --frames 10 --no-vsync " + flags + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(png.c_str(), &w, &h, &channels, 4), stbi_image_free);
        ASSERT_TRUE(pixels);
        const std::vector<std::uint8_t> rgba(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
        const Rgb l = Mean(rgba, w, h, 0.125f, 0.615f, 0.14f, 0.635f),
                  r = Mean(rgba, w, h, 0.86f, 0.615f, 0.875f, 0.635f);
        spots = {l.r + l.g + l.b, r.r + r.g + r.b};
    };
    Spots plain, mirrored;
    shoot("", plain);
    shoot("--data-dir " + (dir / "given").string(), mirrored);
    EXPECT_GT(plain.left, mirrored.left + 20) << "without the flag the stick stays left: HOME's settings are not read";
    EXPECT_GT(mirrored.right, plain.right + 20) << "the given folder's left-handed layout takes it right";
}

// The shipped command: sky above, ground below, the on-screen controls where the canvas puts
// them, written as a PNG at the window's size.
TEST(CommandLine, ScreenshotShowsSkyGroundAndControls) {
    const std::string png = std::string(HORDE_TEST_OUTPUT) + "/demo.png";
    std::remove(png.c_str());
    const std::string command = std::string(HORDE_EXECUTABLE) + " --scene Demo --screenshot " + png +
                                " --frames 60 --no-vsync 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(png.c_str(), &w, &h, &channels, 4), stbi_image_free);
    ASSERT_TRUE(pixels) << png;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    const std::vector<std::uint8_t> rgba(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);

    const Rgb sky = Mean(rgba, w, h, 0.05f, 0.12f, 0.3f, 0.25f);
    EXPECT_GT(sky.b, sky.r + 20) << "sky should be blue";
    EXPECT_GT(sky.b, 120);
    const Rgb ground = Mean(rgba, w, h, 0.35f, 0.85f, 0.65f, 0.98f);
    EXPECT_GT(ground.g, ground.r) << "ground should be grass";
    EXPECT_GT(ground.g, ground.b);
    EXPECT_LT(ground.b, sky.b - 40);
    // The joystick's base (lower left) and the fire button (lower right) lighten what is behind them.
    const Rgb stick = Mean(rgba, w, h, 0.12f, 0.74f, 0.145f, 0.78f);
    const Rgb beside = Mean(rgba, w, h, 0.30f, 0.74f, 0.325f, 0.78f);
    EXPECT_GT(stick.r + stick.g + stick.b, beside.r + beside.g + beside.b + 60);
    const Rgb fire = Mean(rgba, w, h, 0.86f, 0.76f, 0.90f, 0.80f);
    EXPECT_GT(fire.r + fire.g + fire.b, beside.r + beside.g + beside.b + 60);
}

// The drawing benchmark draws its figures at the size asked, for the time asked, and says so in
// one JSON line (the browser benchmark reads the same line from the page's console). It reads none
// of the player's files: a broken settings file in HOME goes unnoticed.
TEST(CommandLine, DrawBenchPrintsItsFrameRateAsOneLine) {
    test::TempDir dir("bench");
    std::filesystem::create_directories(dir / "home/.local/share/horde");
    std::ofstream(dir / "home/.local/share/horde/settings.json") << "not settings";
    const std::string command = "env -u XDG_DATA_HOME -u HORDE_DATA_DIR HOME=" + (dir / "home").string() + " " +
                                HORDE_EXECUTABLE + " --draw-bench 0.5 --width 320 --height 180 --no-vsync >" +
                                (dir / "out").string() + " 2>" + (dir / "err").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(test::ReadFile(dir / "err").find("settings"), std::string::npos) << test::ReadFile(dir / "err");
    const std::string line = test::ReadFile(dir / "out");
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(line.rfind("{\"bench\":\"draw\",\"figures\":100,\"width\":320,\"height\":180,\"frames\":", 0), 0u)
        << line;
    const std::size_t seconds = line.find("\"seconds\":"), fps = line.find("\"fps\":");
    ASSERT_NE(seconds, std::string::npos);
    ASSERT_NE(fps, std::string::npos);
    EXPECT_GE(std::stod(line.substr(seconds + 10)), 0.5);
    EXPECT_GT(std::stod(line.substr(fps + 6)), 1.0);
    // Every figure's body, head and arms and the ground; twice on a frame that redraws the shadow map.
    EXPECT_TRUE(line.find("\"meshes\":401}") != std::string::npos || line.find("\"meshes\":802}") != std::string::npos)
        << line;
}

TEST_F(Window, ObjectPlacedInViewShowsItsColourLit) {
    engine::GameObject* camera = world->Find("Main Camera");
    ASSERT_TRUE(camera);
    engine::GameObject& probe = world->CreateObject("Probe");
    auto& renderer = probe.AddComponent<engine::MeshRenderer>();
    renderer.mesh = world->Assets().Find<engine::Mesh>("Cube");
    ASSERT_TRUE(renderer.mesh);
    renderer.color = engine::Vec4(0.9f, 0.1f, 0.8f, 1.0f);
    const engine::Transform& eye = camera->GetTransform();
    probe.GetTransform().SetPosition(eye.Position() + eye.Forward() * 2.5f);
    probe.GetTransform().SetRotation(eye.Rotation());
    world->Find("Controls")->SetActive(false);
    Frames(2);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    client->ReadPixels(rgba, w, h);
    const Rgb centre = Mean(rgba, w, h, 0.47f, 0.47f, 0.53f, 0.53f);
    EXPECT_GT(centre.r, 90);
    EXPECT_GT(centre.b, 80);
    EXPECT_LT(centre.g, centre.r * 0.5) << "magenta, not washed out";

    // Switched off, the renderer is gone from the picture.
    renderer.SetEnabled(false);
    Frames(1);
    client->ReadPixels(rgba, w, h);
    const Rgb empty = Mean(rgba, w, h, 0.47f, 0.47f, 0.53f, 0.53f);
    EXPECT_LT(empty.b, centre.b - 40) << "what stood behind it (the red tower) shows again";
}

TEST_F(Window, FingersPressOnScreenButtonsAndDriveTheJoystick) {
    Frames(1);
    const engine::Vec2 fire = CentreOf("Controls/Fire");
    const engine::Vec2 stick = CentreOf("Controls/Move");
    Push(Finger(SDL_FINGERDOWN, fire, 7));
    Push(Finger(SDL_FINGERDOWN, stick, 8));
    Push(Finger(SDL_FINGERMOTION, stick + engine::Vec2(200.0f, 0.0f), 8));
    Frames(1);
    EXPECT_TRUE(world->VirtualInput().GetButton("Fire"));
    EXPECT_TRUE(world->VirtualInput().GetButtonDown("Fire"));
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Horizontal"), 1.0f);  // two fingers at once

    Push(Finger(SDL_FINGERUP, fire, 7));
    Frames(1);
    EXPECT_FALSE(world->VirtualInput().GetButton("Fire"));
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Horizontal"), 1.0f) << "the stick's finger is still down";
    Push(Finger(SDL_FINGERUP, stick, 8));
    Frames(1);
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Horizontal"), 0.0f);
}

TEST_F(Window, FreeMouseClicksOnScreenButtons) {
    Frames(1);
    const engine::Vec2 jump = CentreOf("Controls/Jump");
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(jump.x);
    e.button.y = static_cast<int>(jump.y);
    Push(e);
    Frames(1);
    EXPECT_TRUE(world->VirtualInput().GetButton("Jump"));
    EXPECT_FALSE(client->Input().CursorCaptured());
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    Frames(1);
    EXPECT_FALSE(world->VirtualInput().GetButton("Jump"));
}

TEST_F(Window, KeysMoveVirtualAxesAndReachTheKeyboard) {
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A));
    Frames(1);
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Horizontal"), -1.0f);
    EXPECT_TRUE(world->Input().GetKey(engine::Key::W)) << "behaviours that read W directly still see it";
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_W));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A));
    Frames(1);
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(world->VirtualInput().GetAxis("Horizontal"), 0.0f);
}

TEST_F(Window, KeysAndWheelPressTheirVirtualButtons) {
    struct Case {
        SDL_Scancode key;
        const char* button;
    };
    const Case cases[] = {{SDL_SCANCODE_SPACE, "Jump"},
                          {SDL_SCANCODE_R, "Reload"},
                          {SDL_SCANCODE_G, "Grenade"},
                          {SDL_SCANCODE_LSHIFT, "Fire3"}};
    for (const Case& c : cases) {
        Push(KeyEvent(SDL_KEYDOWN, c.key));
        Frames(1);
        EXPECT_TRUE(world->VirtualInput().GetButtonDown(c.button)) << c.button;
        Push(KeyEvent(SDL_KEYUP, c.key));
        Frames(1);
        EXPECT_FALSE(world->VirtualInput().GetButton(c.button)) << c.button;
    }
    EXPECT_TRUE(world->VirtualInput().GetButtonDown("StopRun")) << "releasing Shift stops the run";

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    Push(wheel);
    Frames(1);
    EXPECT_TRUE(world->VirtualInput().GetButtonDown("secondary"));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_TAB));
    Frames(1);
    EXPECT_TRUE(world->VirtualInput().GetButtonDown("primary")) << "Tab goes to the other slot";
    EXPECT_FALSE(world->VirtualInput().GetButton("secondary"));
}

}  // namespace

namespace {

// The real player rig in Map2: the shown weapon's camera is the view; aiming narrows it.
class Arena : public Window {
protected:
    void SetUp() override {
        Window::SetUp();
        ASSERT_TRUE(world->Scenes().LoadSceneNow("Map2"));
        Frames(3);
    }
    engine::Camera* View() { return world->Render().MainCamera(); }
    // Where the main view puts a point in a `w` × `h` picture, in fractions from the top left.
    engine::Vec2 OnScreen(engine::Vec3 point, int w, int h) {
        const client::DrawView view = client::DrawView::Of(*View(), w, h);
        const engine::Vec4 clip = view.viewProjection * engine::Vec4(point, 1.0f);
        const engine::Vec2 at(clip.x / clip.w * 0.5f + 0.5f, 0.5f - clip.y / clip.w * 0.5f);
        EXPECT_TRUE(clip.w > 0.0f && at.x > 0.0f && at.y > 0.0f && at.x < 1.0f && at.y < 1.0f) << "in the picture";
        return at;
    }
    // The mean colour of a few pixels around a point given in fractions.
    static Rgb Around(const std::vector<std::uint8_t>& rgba, int w, int h, engine::Vec2 at, int pixels = 2) {
        const float dx = static_cast<float>(pixels) / static_cast<float>(w),
                    dy = static_cast<float>(pixels) / static_cast<float>(h);
        return Mean(rgba, w, h, at.x - dx, at.y - dy, at.x + dx, at.y + dy);
    }
    // The bright green of a bar's fill with most of its health left.
    static bool BarColour(const Rgb& c) { return c.g > 170 && c.g > c.r + 80 && c.g > c.b + 120; }
    // A point on a shown bar's fill: left of its centre, where a hurt enemy's bar is full.
    engine::Vec3 OnFill(engine::GameObject& enemy) {
        const engine::Transform* bar = enemy.GetTransform().Find("HealthBar");
        EXPECT_TRUE(bar);
        const float width = bar->GetGameObject().GetComponent<engine::Canvas>()->worldSize.x;
        return bar->Position() - View()->GetTransform().Right() * (width * 0.2f);
    }
    // The touch controls and the HUD, so only the scene and its bars are in the picture.
    void HideInterface() {
        world->Find("Canvas")->SetActive(false);
        world->Find("Player/HUD")->SetActive(false);
    }
    void Picture(const char* name, std::vector<std::uint8_t>& rgba, int& w, int& h) {
        client->ReadPixels(rgba, w, h);
        std::string error;
        EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/" + name, error)) << error;
    }
};

// The helicopter fight: the bar rides small above the hurt helicopter and the view stays clear.
TEST_F(Arena, AHurtHelicopterShowsASmallBarAboveItAndTheViewBehind) {
    HideInterface();
    const engine::Transform& eye = View()->GetTransform();
    engine::Ref<engine::GameObject> heli = world->Instantiate(
        "Helicopter", eye.Position() + eye.Forward() * 20.0f + eye.Right() * 4.0f + eye.Up() * 3.0f,
        engine::math::kIdentity);
    ASSERT_TRUE(heli);
    Frames(1);
    heli->GetComponent<game::HelicopterController>()->SetEnabled(false);  // holds still for the pictures
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    Frames(1);
    Picture("helicopter-unhurt.png", rgba, w, h);
    EXPECT_FALSE(BarColour(Around(rgba, w, h, OnScreen(OnFill(*heli), w, h)))) << "no bar before a hit";

    heli->GetComponent<game::HeliHealth>()->takeHit();
    Frames(1);
    Picture("helicopter-hurt.png", rgba, w, h);
    const Rgb bar = Around(rgba, w, h, OnScreen(OnFill(*heli), w, h));
    EXPECT_TRUE(BarColour(bar)) << bar.r << " " << bar.g << " " << bar.b;
    const Rgb centre = Mean(rgba, w, h, 0.45f, 0.45f, 0.55f, 0.55f);
    EXPECT_FALSE(BarColour(centre)) << "the view behind, not a bar over it: " << centre.r << " " << centre.g << " "
                                    << centre.b;
    const Rgb body = Around(rgba, w, h, OnScreen(heli->GetTransform().Position(), w, h), 3);
    const Rgb sky = Mean(rgba, w, h, 0.05f, 0.05f, 0.15f, 0.1f);
    EXPECT_LT(body.b, sky.b - 40) << "the helicopter's dark body against the sky";
    EXPECT_LT(OnScreen(OnFill(*heli), w, h).y, OnScreen(heli->GetTransform().Position(), w, h).y) << "above it";
}

// A wall between the player and a hurt zombie hides the zombie's bar.
TEST_F(Arena, AnEnemyBehindAWallShowsNoBar) {
    HideInterface();
    const engine::Transform& eye = View()->GetTransform();
    const engine::Vec3 ahead = eye.Position() + eye.Forward() * 12.0f - eye.Right() * 2.0f;
    engine::Ref<engine::GameObject> zombie = world->Instantiate("Zombie", ahead - engine::Vec3(0, 1.8f, 0),
                                                                engine::math::kIdentity);
    ASSERT_TRUE(zombie);
    Frames(1);
    zombie->GetComponent<game::EnemyHealth>()->takeHit2();
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    Frames(1);
    Picture("zombie-in-view.png", rgba, w, h);
    const Rgb open = Around(rgba, w, h, OnScreen(OnFill(*zombie), w, h));
    EXPECT_TRUE(BarColour(open)) << "in plain view the bar shows: " << open.r << " " << open.g << " " << open.b;

    engine::GameObject& wall = world->CreateObject("Wall");
    wall.GetTransform().SetPosition(eye.Position() + eye.Forward() * 6.0f - eye.Right() * 1.0f);
    wall.GetTransform().SetRotation(eye.Rotation());
    wall.GetTransform().SetLocalScale(engine::Vec3(4.0f, 4.0f, 0.3f));
    auto& renderer = wall.AddComponent<engine::MeshRenderer>();
    renderer.mesh = world->Assets().Find<engine::Mesh>("Cube");
    renderer.color = engine::Vec4(0.3f, 0.3f, 0.85f, 1.0f);
    Frames(1);
    Picture("zombie-behind-wall.png", rgba, w, h);
    const Rgb hidden = Around(rgba, w, h, OnScreen(OnFill(*zombie), w, h));
    EXPECT_FALSE(BarColour(hidden)) << hidden.r << " " << hidden.g << " " << hidden.b;
    EXPECT_GT(hidden.b, hidden.g + 40) << "the wall's blue where the bar would be";
}

// One gesture aims all the way: the client presses "Aiming" (or "NotAiming") on successive
// frames until the view's field of view comes to rest, so the weapon's own one-step rule holds.
TEST_F(Arena, HoldingTheRightButtonAimsAllTheWayInAndLettingGoAllTheWayOut) {
    ASSERT_TRUE(View());
    EXPECT_EQ(View()->GetGameObject().GetTransform().Parent()->GetGameObject().Name(), "Rifle");
    auto* rifle = world->Find("Player/Arms/Primary/Rifle")->GetComponent<game::AutomaticGunScriptVorn>();
    ASSERT_TRUE(rifle);
    const float normal = View()->fieldOfView;
    ASSERT_FLOAT_EQ(normal, rifle->defaultFov);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;  // the first click takes the cursor
    e.button.x = 640;
    e.button.y = 200;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    Frames(2);
    ASSERT_TRUE(client->Input().CursorCaptured()) << "a click on the look pad takes the cursor";
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    Push(e);
    Frames(2);
    EXPECT_LT(View()->fieldOfView, normal - 3.0f);
    EXPECT_GT(View()->fieldOfView, rifle->ironSightsAimFOV + 3.0f) << "one press is only a step of the way";
    Frames(60);
    EXPECT_NEAR(View()->fieldOfView, rifle->ironSightsAimFOV, 0.05f) << "held, it goes all the way in";
    EXPECT_TRUE(rifle->isAiming);

    // The sights are in the middle of the picture: the post and the receiver's top just below it.
    const std::string png = std::string(HORDE_TEST_OUTPUT) + "/aiming.png";
    engine::GameObject* canvas = world->Find("Canvas");
    ASSERT_TRUE(canvas);
    canvas->SetActive(false);
    Frames(1);
    std::string error;
    EXPECT_TRUE(client->SaveScreenshot(png, error)) << error;
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    client->ReadPixels(rgba, w, h);
    const Rgb below = Mean(rgba, w, h, 0.48f, 0.56f, 0.52f, 0.62f);
    const Rgb side = Mean(rgba, w, h, 0.20f, 0.56f, 0.24f, 0.62f);
    EXPECT_LT(below.r + below.g + below.b, 0.6 * (side.r + side.g + side.b)) << "the dark weapon sits under the centre";
    canvas->SetActive(true);

    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    Frames(60);
    EXPECT_NEAR(View()->fieldOfView, normal, 0.05f) << "let go, it goes all the way out";
    EXPECT_FALSE(rifle->isAiming);
}

TEST_F(Arena, TapsOnTheAimButtonsAimAllTheWay) {
    auto* rifle = world->Find("Player/Arms/Primary/Rifle")->GetComponent<game::AutomaticGunScriptVorn>();
    ASSERT_TRUE(rifle);
    const engine::Vec2 aim = CentreOf("Canvas/Aiming");
    engine::Transform& canvas = world->Find("Canvas")->GetTransform();
    engine::GameObject& in = canvas.Find("Aiming")->GetGameObject();
    engine::GameObject& out = canvas.Find("NotAiming")->GetGameObject();
    Push(Finger(SDL_FINGERDOWN, aim, 5));
    Push(Finger(SDL_FINGERUP, aim, 5));
    Frames(60);
    EXPECT_NEAR(View()->fieldOfView, rifle->ironSightsAimFOV, 0.05f);
    EXPECT_TRUE(out.ActiveSelf() && !in.ActiveSelf()) << "aiming shows the aim-out button";
    EXPECT_EQ(CentreOf("Canvas/NotAiming"), aim) << "in the aim button's place";
    Push(Finger(SDL_FINGERDOWN, aim, 6));
    Push(Finger(SDL_FINGERUP, aim, 6));
    Frames(60);
    EXPECT_NEAR(View()->fieldOfView, rifle->defaultFov, 0.05f);
    EXPECT_TRUE(in.ActiveSelf() && !out.ActiveSelf());
}

TEST_F(Arena, AFingerOnTheFireButtonFiresTheRifle) {
    auto* rifle = world->Find("Player/Arms/Primary/Rifle")->GetComponent<game::AutomaticGunScriptVorn>();
    ASSERT_TRUE(rifle);
    const int before = rifle->currentAmmo;
    const engine::Vec2 fire = CentreOf("Canvas/Fire");
    Push(Finger(SDL_FINGERDOWN, fire, 3));
    Frames(30);  // half a second held: several rounds at the rifle's rate
    Push(Finger(SDL_FINGERUP, fire, 3));
    Frames(1);
    EXPECT_LT(rifle->currentAmmo, before - 1);
    const int after = rifle->currentAmmo;
    Frames(30);
    EXPECT_EQ(rifle->currentAmmo, after) << "lifting the finger stops the fire";
}

TEST_F(Arena, HoldingWWalksThePlayerForward) {
    engine::GameObject* player = world->Find("Player");
    ASSERT_TRUE(player);
    const engine::Vec3 start = player->GetTransform().Position();
    const engine::Vec3 ahead = player->GetTransform().Forward();
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    Frames(60);
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_W));
    Frames(1);
    const engine::Vec3 moved = player->GetTransform().Position() - start;
    EXPECT_GT(glm::dot(moved, ahead), 2.0f);  // about walking speed for a second
}

TEST_F(Arena, ScopeReticleDarkensTheTubeAndMarksTheCentre) {
    world->Find("Canvas")->SetActive(false);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    Frames(1);
    client->ReadPixels(rgba, w, h);
    const Rgb cornerBefore = Mean(rgba, w, h, 0.0f, 0.9f, 0.06f, 1.0f);

    engine::GameObject* reticle = world->Find("Player/Arms/Primary/Rifle/Model/Scope1/Reticle");
    ASSERT_TRUE(reticle);
    auto* sprite = reticle->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sprite);
    sprite->SetEnabled(true);
    Frames(1);
    client->ReadPixels(rgba, w, h);
    const Rgb corner = Mean(rgba, w, h, 0.0f, 0.9f, 0.06f, 1.0f);
    EXPECT_GT(cornerBefore.r + cornerBefore.g + cornerBefore.b, 150) << "ground in the corner without the scope";
    EXPECT_LT(corner.r + corner.g + corner.b, 40) << "the scope's tube hides the corners";
    // The fine cross: the centre line is darker than the glass just beside it.
    const Rgb line = Mean(rgba, w, h, 0.3f, 0.499f, 0.4f, 0.501f);
    const Rgb glass = Mean(rgba, w, h, 0.3f, 0.45f, 0.4f, 0.46f);
    EXPECT_LT(line.r + line.g + line.b, glass.r + glass.g + glass.b - 60);

    sprite->SetEnabled(false);
    Frames(1);
    client->ReadPixels(rgba, w, h);
    const Rgb after = Mean(rgba, w, h, 0.0f, 0.9f, 0.06f, 1.0f);
    EXPECT_GT(after.r + after.g + after.b, 150) << "taken down with the sprite";
}

// Leaving the window (focus lost, or minimised) pauses the arena and gives the cursor back.
TEST_F(Arena, LosingFocusPausesAndFreesTheCursor) {
    for (const Uint8 kind : {Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(SDL_WINDOWEVENT_MINIMIZED)}) {
        SCOPED_TRACE(kind == SDL_WINDOWEVENT_FOCUS_LOST ? "focus lost" : "minimised");
        client->Input().SetCursorCaptured(true);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.windowID = SDL_GetWindowID(client->Window());
        Push(e);
        Frames(1);
        EXPECT_EQ(world->Time().timeScale, 0.0f);
        EXPECT_TRUE(world->Find("Canvas/PausePanel"));
        EXPECT_FALSE(client->Input().CursorCaptured());
        world->Find("Canvas/PausePanel/Continue")->GetComponent<engine::Button>()->Click();
        Frames(1);
        EXPECT_EQ(world->Time().timeScale, 1.0f);
    }
}

// The pause panel's Settings button opens the panel over it; a finger drags a slider and the
// panel, not the pause panel below, takes the pointers. Pictures land in the test output folder.
TEST_F(Arena, SettingsOpenOverThePausePanelAndTakeItsPointers) {
    const auto tap = [&](engine::Vec2 at, SDL_FingerID id) {
        Push(Finger(SDL_FINGERDOWN, at, id));
        Push(Finger(SDL_FINGERUP, at, id));
        Frames(2);
    };
    tap(CentreOf("Canvas/PauseButton"), 5);
    ASSERT_TRUE(world->Find("Canvas/PausePanel")) << "the pause button shows the pause panel";
    tap(CentreOf("Canvas/PausePanel/Settings"), 6);
    ASSERT_TRUE(world->Find("SettingsPanel/Page")) << "the Settings button opens the settings page";
    Frames(1);
    std::string error;
    EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/settings-1280x720.png", error)) << error;

    // The pause panel's Continue lies under the settings page: a tap there reaches it no more.
    const engine::Vec2 continueAt = CentreOf("Canvas/PausePanel/Continue");
    EXPECT_NE(world->Ui().ControlAt(continueAt),
              world->Find("Canvas/PausePanel/Continue")->GetComponent<engine::Button>());

    engine::ScreenRect bar;
    ASSERT_TRUE(world->Ui().GetScreenRect(*world->Find("SettingsPanel/Page/Look/MasterVolume/Bar"), bar));
    const engine::Vec2 from(bar.min.x + bar.size.x * 0.9f, bar.Center().y),
        to(bar.min.x + bar.size.x * 0.25f, bar.Center().y);
    Push(Finger(SDL_FINGERDOWN, from, 7));
    Push(Finger(SDL_FINGERMOTION, to, 7));
    Push(Finger(SDL_FINGERUP, to, 7));
    Frames(2);
    EXPECT_NEAR(world->Settings().Values().masterVolume, 0.25f, 0.03f);
    EXPECT_NEAR(world->Audio().Volumes().master, 0.25f, 0.03f) << "the mixer takes it at once";

    tap(CentreOf("SettingsPanel/Page/Buttons/Controls"), 8);
    ASSERT_TRUE(world->Find("SettingsPanel/Controls"));
    EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/controls-1280x720.png", error)) << error;
}

// On a wide, a phone-shaped (20:9) and an upright phone-shaped window each page of the panel stays
// on screen; the pictures are kept for a look. The sizes fit the test display.
TEST(SettingsPanel, EachPageStaysOnScreenWideAndTall) {
    const engine::Vec2 sizes[] = {{1280, 720}, {1920, 864}, {486, 1080}};
    for (const engine::Vec2 size : sizes) {
        const std::string name = fmt::format("{}x{}", size.x, size.y);
        SCOPED_TRACE(name);
        test::HeadlessWorld world;
        client::WindowSettings settings;
        settings.width = static_cast<int>(size.x);
        settings.height = static_cast<int>(size.y);
        settings.vsync = false;
        settings.audio = false;
        std::string error;
        auto client = client::Client::Create(world, settings, error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Map2"));
        ASSERT_TRUE(world.Settings().OverrideForRun("lookSensitivity", 2.0f));  // the status line shows
        auto* menu = world.Find("SettingsPanel")->GetComponent<game::SettingsMenu>();
        ASSERT_TRUE(menu);
        menu->Open();
        const char* pages[] = {"Look", "Interface"};
        for (const char* page : pages) {
            for (int i = 0; i < 3; ++i) client->Frame(1.0 / 60.0, false);
            const engine::Vec2 screen = world.Ui().ScreenSize();
            EXPECT_EQ(screen, size);
            EXPECT_TRUE(world.Find(std::string("SettingsPanel/Page/") + page)->ActiveInHierarchy()) << page;
            for (const std::string path : {"Title", page, "Buttons/Next", "Buttons/Controls", "Buttons/Back"}) {
                engine::ScreenRect r;
                ASSERT_TRUE(world.Ui().GetScreenRect(*world.Find("SettingsPanel/Page/" + path), r));
                EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.min.x + r.size.x <= screen.x &&
                            r.min.y + r.size.y <= screen.y)
                    << path;
            }
            EXPECT_TRUE(
                client->SaveScreenshot(fmt::format("{}/settings-{}-{}.png", HORDE_TEST_OUTPUT, page, name), error))
                << error;
            menu->NextPage();
        }
        EXPECT_TRUE(world.Find("SettingsPanel/Page/Look")->ActiveInHierarchy()) << "the last page steps to the first";
        menu->ShowControls();
        for (int i = 0; i < 2; ++i) client->Frame(1.0 / 60.0, false);
        EXPECT_TRUE(client->SaveScreenshot(fmt::format("{}/controls-{}.png", HORDE_TEST_OUTPUT, name), error)) << error;
    }
}

TEST_F(Window, SceneLoadShowsALoadingFrameFirst) {
    EXPECT_EQ(client->LoadingNotesShown(), 0);
    Frames(2);
    EXPECT_EQ(client->LoadingNotesShown(), 0) << "no note without a load";
    world->Scenes().LoadScene("Map2");
    Frames(1);
    EXPECT_EQ(client->LoadingNotesShown(), 1);
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "Map2");
}

// "Redness": how much more red a patch is than its green and blue.
double Redness(const Rgb& c) { return c.r - (c.g + c.b) * 0.5; }

class ArenaHud : public Arena {
protected:
    void SetUp() override {
        Arena::SetUp();
        controls = world->Find("Canvas");
        ASSERT_TRUE(controls);
        controls->SetActive(false);  // the scene's controls, out of the measured patches
        hud = world->Find("CombatHud")->GetComponent<game::CombatHud>();
        ASSERT_TRUE(hud);
    }
    std::vector<std::uint8_t> Picture(const char* savedAs) {
        std::vector<std::uint8_t> rgba;
        client->ReadPixels(rgba, w, h);
        std::string error;
        EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/" + savedAs, error)) << error;
        return rgba;
    }
    engine::GameObject* controls = nullptr;
    game::CombatHud* hud = nullptr;
    int w = 0, h = 0;
};

TEST_F(ArenaHud, CrosshairIsDrawnInTheMiddle) {
    Frames(1);
    const std::vector<std::uint8_t> with = Picture("hud-crosshair.png");
    // Its right arm: a light line just right of the centre, one pixel row either side.
    engine::ScreenRect rect;
    float scale = 1.0f;
    ASSERT_TRUE(world->Ui().GetScreenRect(hud->crosshair->GetGameObject(), rect, &scale));
    EXPECT_EQ(rect.Center(), engine::Vec2(static_cast<float>(w), static_cast<float>(h)) * 0.5f);
    const engine::CrossMark& cross = *hud->crosshair;
    const float px = 1.0f / static_cast<float>(w), py = 1.0f / static_cast<float>(h);
    const float x0 = 0.5f + (cross.gap + 1.0f) * scale * px, x1 = 0.5f + (cross.gap + cross.length - 1.0f) * scale * px;
    const float y0 = 0.5f - py, y1 = 0.5f + py;
    const Rgb arm = Mean(with, w, h, x0, y0, x1, y1);
    hud->crosshair->SetEnabled(false);
    hud->SetEnabled(false);  // or it would switch the crosshair back on
    Frames(1);
    std::vector<std::uint8_t> without;
    client->ReadPixels(without, w, h);
    const Rgb bare = Mean(without, w, h, x0, y0, x1, y1);
    EXPECT_GT(arm.r + arm.g + arm.b, bare.r + bare.g + bare.b + 150);
    // Off the centre's lines (a diagonal), nothing was drawn.
    const float y2 = 0.5f + (cross.gap + 1.0f) * scale * py, y3 = 0.5f + (cross.gap + cross.length - 1.0f) * scale * py;
    const Rgb beside = Mean(with, w, h, x0, y2, x1, y3);
    const Rgb besideBare = Mean(without, w, h, x0, y2, x1, y3);
    EXPECT_NEAR(beside.r + beside.g + beside.b, besideBare.r + besideBare.g + besideBare.b, 10.0);
}

TEST_F(ArenaHud, AHurtFromBehindShowsTheRedEdgeAndAnArcAtTheBottom) {
    Frames(1);
    std::vector<std::uint8_t> before;
    client->ReadPixels(before, w, h);
    // An attacker behind the view, its weapon counted by the player's trigger.
    const engine::Transform& eye = world->Render().MainCamera()->GetTransform();
    engine::GameObject& attacker = world->CreateObject("Attacker");
    attacker.GetTransform().SetPosition(eye.Position() - eye.Forward() * 3.0f);
    engine::GameObject& hand = world->CreateObject("Hand", &attacker);
    hand.SetTag("Weapon");
    auto& weapon = hand.AddComponent<engine::BoxCollider>();
    weapon.isTrigger = true;
    auto* health = world->FindWithTag("Player")->GetComponent<game::PlayerHealth>();
    ASSERT_TRUE(health);
    health->timer = health->timeSinceLastHit;
    health->OnTriggerEnter(weapon);
    ASSERT_EQ(health->CurrentHealth(), 90);
    Frames(1);
    const std::vector<std::uint8_t> hurt = Picture("hud-hurt.png");

    // The red edge: the left edge's middle, far from any arc, turns red.
    const Rgb leftBefore = Mean(before, w, h, 0.0f, 0.45f, 0.015f, 0.55f);
    const Rgb leftHurt = Mean(hurt, w, h, 0.0f, 0.45f, 0.015f, 0.55f);
    EXPECT_GT(Redness(leftHurt), Redness(leftBefore) + 60);
    // The arc: at the bottom edge's middle, redder than the top's middle, which has the edge only.
    const Rgb bottom = Mean(hurt, w, h, 0.47f, 0.95f, 0.53f, 0.965f);
    const Rgb top = Mean(hurt, w, h, 0.47f, 0.035f, 0.53f, 0.05f);
    EXPECT_GT(Redness(bottom), Redness(top) + 50);
    EXPECT_GT(Redness(bottom), 120);
}

TEST_F(ArenaHud, GameOverShowsTheSummaryOverThePanel) {
    controls->SetActive(true);  // the game-over panel lives there
    auto* health = world->FindWithTag("Player")->GetComponent<game::PlayerHealth>();
    health->currentHealth = 10;
    health->takeHit();
    Frames(3);
    ASSERT_TRUE(hud->summary->IsEnabled());
    EXPECT_FALSE(hud->summaryLevel->text.empty());
    const std::vector<std::uint8_t> over = Picture("hud-summary.png");
    // Each line's light text brightens its rectangle over the panel, compared with the panel alone.
    hud->SetEnabled(false);
    hud->summary->SetEnabled(false);
    Frames(1);
    std::vector<std::uint8_t> panelOnly;
    client->ReadPixels(panelOnly, w, h);
    for (const auto* line :
         {hud->summaryLevel.Get(), hud->summaryKills.Get(), hud->summaryTime.Get(), hud->summaryBest.Get()}) {
        SCOPED_TRACE(line->text);
        engine::ScreenRect r;
        ASSERT_TRUE(world->Ui().GetScreenRect(line->GetGameObject(), r));
        ASSERT_LE(r.min.y + r.size.y, static_cast<float>(h)) << "on the screen";
        // The middle tenth of the line: centred text always covers it.
        const float mid = r.min.x + r.size.x * 0.5f;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const float x0 = (mid - r.size.x * 0.05f) / fw, x1 = (mid + r.size.x * 0.05f) / fw;
        const float y0 = r.min.y / fh, y1 = (r.min.y + r.size.y) / fh;
        const Rgb with = Mean(over, w, h, x0, y0, x1, y1), without = Mean(panelOnly, w, h, x0, y0, x1, y1);
        EXPECT_GT(with.r + with.g + with.b, without.r + without.g + without.b + 40);
    }
}

}  // namespace

namespace {

// Each held weapon at the hip, in a window of each shape: the weapon alone (its hands left out,
// by drawing its parts' bare meshes) lies whole in the lower right quarter of the picture and
// covers 1% to 8% of it (1.5% for the handgun at 2400x1080, 5.6% for the rifle at 1280x720 as
// made); the hands drawn with it add to that. Pictures land in the test output folder.
TEST(HeldWeapons, EachLiesWholeInTheLowerRightAtEveryScreenShape) {
    struct Weapon {
        const char* path;   // below Player/Arms
        const char* shown;  // the slot to show
    };
    const Weapon weapons[] = {{"Primary/Rifle", "Primary"},           {"Primary/Shotgun", "Primary"},
                              {"Primary/Sniper", "Primary"},          {"Primary/BoltAction", "Primary"},
                              {"Primary/GrenadeLauncher", "Primary"}, {"Primary/RocketLauncher", "Primary"},
                              {"Secondary/Handgun", "Secondary"}};
    const engine::Vec2 sizes[] = {{1280, 720}, {2400, 1080}, {800, 600}};
    for (const engine::Vec2 size : sizes) {
        test::HeadlessWorld world;
        client::WindowSettings settings;
        settings.width = static_cast<int>(size.x);
        settings.height = static_cast<int>(size.y);
        settings.vsync = false;
        settings.audio = false;
        std::string error;
        auto client = client::Client::Create(world, settings, error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Map2"));
        for (int i = 0; i < 2; ++i) client->Frame(1.0 / 60.0, false);
        // Only the sky behind: every root but the player and the sun off, and the player's HUD.
        engine::GameObject* player = world.Find("Player");
        ASSERT_TRUE(player);
        std::vector<engine::GameObject*> roots;
        for (const auto& object : world.Objects())
            if (!object->GetTransform().Parent() && object.get() != player && object->Name() != "Sun")
                roots.push_back(object.get());
        for (engine::GameObject* root : roots) root->SetActive(false);
        const auto below = [&](const std::string& path) -> engine::GameObject& {
            engine::Transform* t = player->GetTransform().Find(path);
            EXPECT_TRUE(t) << path;
            return t->GetGameObject();
        };
        below("HUD").SetActive(false);
        for (const Weapon& weapon : weapons) {
            const std::string name = fmt::format("{}-{}x{}", std::strrchr(weapon.path, '/') + 1, size.x, size.y);
            SCOPED_TRACE(name);
            for (const char* slot : {"Primary", "Secondary"})
                below(std::string("Arms/") + slot).SetActive(std::strcmp(slot, weapon.shown) == 0);
            engine::GameObject* root = &below(std::string("Arms/") + weapon.path);
            for (engine::Transform* child : below(std::string("Arms/") + weapon.shown).GetTransform().Children())
                child->GetGameObject().SetActive(&child->GetGameObject() == root);
            root->GetTransform().Find("Hud")->GetGameObject().SetActive(false);
            engine::GameObject& model = root->GetTransform().Find("Model")->GetGameObject();
            // The parts the hands are on, and their bare twins.
            std::vector<std::pair<engine::MeshRenderer*, std::shared_ptr<const engine::Mesh>>> held;
            std::vector<engine::MeshRenderer*> renderers;
            model.GetComponentsInChildren(renderers);
            for (engine::MeshRenderer* r : renderers) {
                const std::string mesh = r->mesh->Name();
                if (mesh.size() > 4 && mesh.substr(mesh.size() - 4) == "Held") held.push_back({r, r->mesh});
            }
            ASSERT_FALSE(held.empty()) << "a hand holds the weapon";
            std::vector<std::uint8_t> empty, bare, hands;
            int w = 0, h = 0;
            model.SetActive(false);
            client->Draw();
            client->ReadPixels(empty, w, h);
            ASSERT_EQ(w, static_cast<int>(size.x));
            model.SetActive(true);
            client->Draw();
            client->ReadPixels(hands, w, h);
            EXPECT_TRUE(client->SaveScreenshot(fmt::format("{}/held-{}.png", HORDE_TEST_OUTPUT, name), error)) << error;
            for (auto& [r, mesh] : held) {
                const std::string bareName = mesh->Name().substr(0, mesh->Name().size() - 4);
                r->mesh = world.Assets().Find<engine::Mesh>(bareName);
                ASSERT_TRUE(r->mesh) << bareName;
            }
            client->Draw();
            client->ReadPixels(bare, w, h);
            for (auto& [r, mesh] : held) r->mesh = mesh;

            // The weapon's pixels: where the bare weapon changed the sky.
            const auto differs = [&](const std::vector<std::uint8_t>& a, std::size_t i) {
                return std::abs(int(a[i]) - int(empty[i])) + std::abs(int(a[i + 1]) - int(empty[i + 1])) +
                           std::abs(int(a[i + 2]) - int(empty[i + 2])) >
                       24;
            };
            int count = 0, handPixels = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
                    if (differs(hands, i) && !differs(bare, i)) ++handPixels;
                    if (!differs(bare, i)) continue;
                    ++count;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            ASSERT_GT(count, 0) << "the weapon is drawn";
            // Whole, inside the lower right quarter, clear of the screen's edges by 2%.
            EXPECT_GE(x0, w / 2);
            EXPECT_GE(y0, h / 2);
            EXPECT_LT(x1, w - w / 50);
            EXPECT_LT(y1, h - h / 50);
            const double share = 100.0 * count / (static_cast<double>(w) * h);
            EXPECT_GT(share, 1.0) << "large enough to read";
            EXPECT_LT(share, 8.0) << "and leaves the view";
            EXPECT_GT(handPixels, count / 4) << "hands hold it";
        }
    }
}

}  // namespace

namespace {

// The menu's live backdrop: an arena drawn behind the menu, its camera drifting and its walkers
// moving from frame to frame; the menu's own objects and buttons as they were; gone with the menu.
TEST(MenuBackdrop, TheMenuShowsALiveArenaUntilItIsLeft) {
    test::HeadlessWorld world;
    client::WindowSettings settings;
    settings.vsync = false;
    settings.audio = false;
    std::string error;
    auto client = client::Client::Create(world, settings, error);
    ASSERT_TRUE(client) << error;
    client->SetBackdrop(std::make_unique<client::Backdrop>("Menu", "MenuBackdrop", game::UseGame));
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Menu"));
    const std::size_t menuObjects = world.ObjectCount();
    for (int i = 0; i < 30; ++i) client->Frame(1.0 / 60.0, false);
    ASSERT_NE(client->CurrentBackdrop()->Shown(), nullptr);
    EXPECT_EQ(world.ObjectCount(), menuObjects) << "the menu's own scene is left as it is";
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
    std::vector<std::uint8_t> before, after;
    int w = 0, h = 0;
    client->ReadPixels(before, w, h);
    const Rgb ground = Mean(before, w, h, 0.6f, 0.75f, 0.95f, 0.95f);
    EXPECT_GT(ground.g, ground.b + 30) << "the arena's grass where the menu's own view is a plain ground";
    for (int i = 0; i < 60; ++i) client->Frame(1.0 / 60.0, false);
    client->ReadPixels(after, w, h);
    EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/menu-backdrop.png", error)) << error;
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); i += 4) moved += std::abs(int(before[i + 1]) - int(after[i + 1])) > 8;
    EXPECT_GT(moved, w * h / 50) << "a second later the view has moved";

    world.Find("Canvas/MainPanel/Play")->GetComponent<engine::Button>()->Click();
    for (int i = 0; i < 3; ++i) client->Frame(1.0 / 60.0, false);
    EXPECT_TRUE(client->SaveScreenshot(std::string(HORDE_TEST_OUTPUT) + "/menu-arenas.png", error)) << error;
    world.Find("Canvas/PlayModePanel/Map2")->GetComponent<engine::Button>()->Click();
    client->Frame(1.0 / 60.0, false);
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Map2");
    EXPECT_EQ(client->CurrentBackdrop()->Shown(), nullptr) << "let go with the menu";
}

}  // namespace
