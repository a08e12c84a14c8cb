/*
 * Ties the game's frame loop to the web page around it. The page calls the exported functions at
 * the end, which reach one shared WebPage object: hiding and stopping act on the loop, while Back
 * only leaves a flag for the next frame. In the other direction, the hook made by WithWebPage runs
 * ahead of the World's frame and tells the page of scene changes, a cap on the pixel ratio and, in
 * test mode, a JSON report of the game's state. The first hook call does the set-up, because only
 * then is there a World to work with.
 */
#include "app/WebPage.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/RenderScaleChoice.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/platform/PlayerFiles.h"
#include "engine/platform/Progress.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"
#include "game/enemies/EnemyHealth.h"
#include "game/flow/GameManager.h"
#include "game/frontend/HudLayout.h"
#include "game/player/PlayerHealth.h"

// The page's side: web/site/page.js's window.hordePage, and web/player-files.pre.js's
// hordePlayerFiles. Each call does nothing when they are absent (the game run outside the page).
// clang-format off
EM_JS(int, PageTestMode, (), {
    return typeof hordePage !== 'undefined' && hordePage.testMode() ? 1 : 0;
});
// The pointer arrives as a byte address, while HEAPF32 is indexed in 4-byte floats, hence the
// shift: address 1024 is element 256. The caller must provide room for four floats.
EM_JS(void, PageSafeArea, (float* out), {
    var insets = typeof hordePage !== 'undefined' ? hordePage.safeArea() : [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = insets[i];
});
EM_JS(double, PageDeviceRatio, (), {
    return typeof hordePage !== 'undefined' ? hordePage.deviceRatio() : 1;
});
EM_JS(void, PageCapPixelRatio, (double cap), {
    if (typeof hordePage !== 'undefined') hordePage.capPixelRatio(cap);
});
EM_JS(void, PageFrameDrawn, (), {
    if (typeof hordePage !== 'undefined') hordePage.frameDrawn();
});
EM_JS(void, PageEnded, (), {
    if (typeof hordePage !== 'undefined') hordePage.ended();
});
EM_JS(void, PageSceneChanged, (const char* scene, int arena), {
    if (typeof hordePage !== 'undefined') hordePage.sceneChanged(UTF8ToString(scene), arena !== 0);
});
EM_JS(void, PageTestReport, (const char* json), {
    if (typeof hordePage !== 'undefined') hordePage.testReport(UTF8ToString(json));
});
// Returns 0 and leaves the buffer untouched when there is no order, so the caller must test the
// result before reading it. stringToUTF8 writes at most size bytes, terminator included, and cuts
// longer text short.
EM_JS(int, PageTestSpawn, (char* out, int size), {
    var spawn = typeof hordePage !== 'undefined' ? hordePage.testSpawn() : null;
    if (!spawn) return 0;
    stringToUTF8(spawn, out, size);
    return 1;
});
EM_JS(void, StorePlayerFiles, (), {
    if (typeof hordePlayerFiles !== 'undefined') hordePlayerFiles.sync();
});
EM_JS(int, PlayerFilesProblem, (char* out, int size), {
    var problem = typeof hordePlayerFiles !== 'undefined' ? hordePlayerFiles.takeProblem() : null;
    if (!problem) return 0;
    stringToUTF8(problem, out, size);
    return 1;
});
// clang-format on

namespace app {
namespace {

constexpr const char* kDataFolder = "/player";  // web/player-files.pre.js mounts IndexedDB here
constexpr const char* kCacheFolder = "/tmp/horde-cache";

// The game asked to quit (the menu's Quit): the browser keeps the page, so it says so.
class QuitNotice final : public engine::Subsystem {
public:
    explicit QuitNotice(engine::World& w) : world(w) {}
    void EndOfFrame() override {
        // quitRequested may stay set over later frames; told limits the notice to one.
        if (world.Application().quitRequested && !told) PageEnded(), told = true;
    }

private:
    engine::World& world;
    bool told = false;
};

class WebPage {
public:
    void BeforeFrame(engine::World& world);
    void Visibility(bool hidden);
    // Only a flag, so the page may call it at any moment, even before there is a World;
    // BeforeFrame acts on it.
    void Back() { backRequested = true; }
    void Stop();

private:
    void ApplyRenderScale(engine::World& world);
    void FollowScene(engine::World& world);
    void LeaveArena(engine::World& world);
    void TestSpawn(engine::World& world);
    void Report(engine::World& world);
    static bool InArena(engine::World& world);

    engine::World* world = nullptr;
    std::unique_ptr<QuitNotice> quitNotice;  // lives as long as the page (the World never ends)
    std::uint64_t frames = 0;                // loop frames begun
    bool testMode = false;
    bool hidden = false;
    // Keeps the loop from being paused twice; Visibility resumes only when this is set.
    bool loopPaused = false;
    // Never cleared: after Stop, Visibility no longer touches the loop, so showing the page again
    // cannot restart it.
    bool stopped = false;
    bool backRequested = false;

    std::string scene;
    bool arena = false;
    bool sceneReported = false;

    double lastFrameAt = 0.0;  // ms, 0: no interval to measure (the first frame, or after hiding)
    // No real cap is negative, so the first comparison in ApplyRenderScale always differs and the
    // page is sent a value.
    double appliedCap = -1.0;
    std::unique_ptr<RenderScaleChoice> autoScale;  // made on the first frame, from the device's ratio

    bool spawnTried = false;
    // 0 means no copy was placed, and Report writes it as null.
    std::uint64_t spawnedId = 0;
};

// Built on first use, so a call from the page that comes before the first frame still finds an
// object to record its state in.
WebPage& Page() {
    static WebPage page;  // one page, one game
    return page;
}

void WebPage::BeforeFrame(engine::World& w) {
    world = &w;
    // frames counts the hook calls before this one: at 0 the set-up is due, at 1 the World's first
    // frame has been through.
    if (frames == 0) {
        testMode = PageTestMode() != 0;
        // Every write of a player's file is stored to IndexedDB (asynchronously).
        w.PlayerFiles().SetAfterWrite([] { StorePlayerFiles(); });
        quitNotice = std::make_unique<QuitNotice>(w);
        w.AddSubsystem(*quitNotice);
        // Must exist before ApplyRenderScale below, which uses it without a null test. The
        // device's ratio is read once here to pick the starting step.
        autoScale = std::make_unique<RenderScaleChoice>(PageDeviceRatio());
    } else if (frames == 1) {
        PageFrameDrawn();  // the first frame is on the canvas
    }
    ++frames;
    if (hidden && !loopPaused && !stopped) {
        // Hidden before the loop began: pause as on any focus loss, then no frames.
        w.Application().FocusLost();
        // Stops later callbacks, not the current one: the World frame after this hook still runs
        // and can deal with the focus loss.
        emscripten_pause_main_loop();
        loopPaused = true;
    }

    // Asked for on each frame, so a change in the page's insets reaches the UI with the next one.
    float insets[4] = {0, 0, 0, 0};
    PageSafeArea(insets);
    w.Ui().SetSafeArea({insets[0], insets[1], insets[2], insets[3]});

    char problem[512];
    if (PlayerFilesProblem(problem, sizeof problem)) w.Log().Warning("player files: {}", problem);

    ApplyRenderScale(w);
    // Comes before FollowScene, so a change that leaving the arena makes at once is passed to the
    // page in this same frame.
    if (backRequested) LeaveArena(w);
    FollowScene(w);
    if (testMode) {
        // Placed before the report, so a new copy's id already appears in it.
        TestSpawn(w);
        Report(w);
    }
}

void WebPage::Visibility(bool nowHidden) {
    if (nowHidden == hidden) return;
    hidden = nowHidden;
    // ApplyRenderScale takes 0 as no interval. Without this, five minutes away would enter the
    // measurements as one frame of 300,000 ms.
    lastFrameAt = 0.0;                             // the time away is no frame's
    if (stopped || !world || frames == 0) return;  // before the loop, BeforeFrame pauses it
    if (hidden) {
        // The arena pauses now, in a frame of no time, so the pause panel is up while away.
        world->Application().FocusLost();
        world->Frame(0.0);
        // Frame was called directly, so the hook that normally reports did not run. Without this
        // report a test would see the state from before the pause for as long as the page is
        // hidden.
        if (testMode) Report(*world);
        emscripten_pause_main_loop();
        loopPaused = true;
    } else if (loopPaused) {
        // Restarts the callbacks only; nothing here takes back the focus loss, so this call does
        // not itself continue a paused game.
        emscripten_resume_main_loop();
        loopPaused = false;
    }
}

void WebPage::Stop() {
    if (stopped) return;
    stopped = true;
    // Skipped when hiding has already paused the loop, so one pause is never laid on top of
    // another.
    if (frames > 0 && !loopPaused) emscripten_pause_main_loop();
    loopPaused = true;
}

void WebPage::ApplyRenderScale(engine::World& w) {
    const double now = emscripten_get_now();
    // 0 on the first frame and on the first one after hiding; such a frame is not measured.
    const double interval = lastFrameAt > 0.0 ? now - lastFrameAt : 0.0;
    lastFrameAt = now;
    const float chosen = w.Settings().Values().RenderScaleCap();
    // A cap above 0 from the settings wins and suspends measuring. Going back to automatic picks
    // up where the measurements stopped, and once a ratio is decided it stays.
    if (chosen <= 0.0f && interval > 0.0 && !autoScale->Decided()) {
        // May lower the ratio, which the comparison below then sends on at once. On a device of
        // ratio 3 the choice starts at 2.0; after 30 warm-up and 60 measured frames with a median
        // of 30 ms, above the limit of about 22.2, it drops to 1.5.
        autoScale->Frame(interval);
        if (autoScale->Decided())
            w.Log().Info("render scale: {} pixels per point ({:.0f} frames a second)",
                         std::min(autoScale->Ratio(), PageDeviceRatio()), 1000.0 / autoScale->MedianMs());
    }
    const double cap = chosen > 0.0f ? chosen : autoScale->Ratio();
    if (cap != appliedCap) {
        PageCapPixelRatio(cap);
        appliedCap = cap;
    }
}

// Goes by the manager, not by the scene's name. The instance is global, so it must also belong to
// this World, and one already marked for destruction counts as gone.
bool WebPage::InArena(engine::World& w) {
    const engine::Ref<game::GameManager>& manager = game::GameManager::instance;
    return manager && &manager->World() == &w && !manager->GetGameObject().IsDestroyRequested();
}

void WebPage::FollowScene(engine::World& w) {
    const std::string& now = w.Scenes().ActiveSceneName();
    const bool nowArena = InArena(w);
    // Both values are compared because the manager can go while the scene's name stays the same.
    // sceneReported forces the first message even if the name is empty and no arena is up, which
    // would equal the initial values.
    if (sceneReported && now == scene && nowArena == arena) return;
    scene = now;
    arena = nowArena;
    sceneReported = true;
    PageSceneChanged(scene.c_str(), arena ? 1 : 0);
}

void WebPage::LeaveArena(engine::World& w) {
    // Cleared before the arena test, so a Back pressed in the menu is dropped instead of throwing
    // the player out of the next arena.
    backRequested = false;
    if (!InArena(w)) return;
    // As the pause panel's Quit: the run's best level is kept, then the menu.
    game::GameManager* manager = game::GameManager::instance.Get();
    w.Guarded(manager, "Quit", [manager] { manager->Quit(); });
}

// Test mode: "?spawn=Template@x,y,z" places one copy in the first arena frame, for the cases
// that need an enemy where no spawn point is.
void WebPage::TestSpawn(engine::World& w) {
    if (spawnTried || !InArena(w)) return;
    // Set before the order is read, so a malformed one logs a single error, not one per frame.
    spawnTried = true;
    char text[160];
    if (!PageTestSpawn(text, sizeof text)) return;
    const std::string order = text;
    const std::size_t at = order.find('@');
    // Without an '@', find returns npos and this takes the whole text; ok is then false, so at + 1
    // is never used as an offset.
    const std::string name = order.substr(0, at);
    double xyz[3] = {0, 0, 0};
    bool ok = at != std::string::npos && engine::IsPlayerFileName(name);
    const char* cursor = ok ? order.c_str() + at + 1 : "";
    for (int i = 0; ok && i < 3; ++i) {
        char* end = nullptr;
        xyz[i] = std::strtod(cursor, &end);
        // The first two numbers must end at a comma and the third at the end of the text:
        // "1,2.5,-3" passes, while "1,2" fails at its second number and "1,2,3x" at its third.
        // strtod also accepts "inf" and "nan", which isfinite turns away. After a failure the
        // cursor may stand past the terminator, but ok ends the loop before it is read.
        ok = end != cursor && std::isfinite(xyz[i]) && std::abs(xyz[i]) < 1.0e4 && *end == (i < 2 ? ',' : '\0');
        cursor = end + (i < 2 ? 1 : 0);
    }
    if (!ok) {
        w.Log().Error("test spawn: '{}' is not Template@x,y,z", order);
        return;
    }
    const engine::Vec3 position(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
    // If no copy comes back, spawnedId stays 0.
    if (const engine::Ref<engine::GameObject> copy = w.Instantiate(name, position, engine::math::kIdentity))
        spawnedId = copy->InstanceId();
}

nlohmann::json RectJson(const engine::ScreenRect& r) {
    return {{"x", r.min.x}, {"y", r.min.y}, {"w", r.size.x}, {"h", r.size.y}};
}

// The first match wins, so a type derived from another in this list has to be tested before its
// base.
const char* ControlType(const engine::UiControl& c) {
    if (dynamic_cast<const engine::Joystick*>(&c)) return "Joystick";
    if (dynamic_cast<const engine::TouchPad*>(&c)) return "TouchPad";
    if (dynamic_cast<const engine::TouchButton*>(&c)) return "TouchButton";
    if (dynamic_cast<const engine::Button*>(&c)) return "Button";
    return "Control";
}

void WebPage::Report(engine::World& w) {
    nlohmann::json r;
    r["frame"] = w.FrameNumber();
    r["time"] = w.Time().time;
    r["timeScale"] = w.Time().timeScale;
    r["scene"] = w.Scenes().ActiveSceneName();
    r["arena"] = InArena(w);
    r["errors"] = w.Log().Count(engine::LogLevel::Error);
    r["warnings"] = w.Log().Count(engine::LogLevel::Warning);
    r["renderScale"] = appliedCap;
    r["best"] = {{"Map1", w.Progress().BestLevel("Map1")}, {"Map2", w.Progress().BestLevel("Map2")}};
    r["nav"] = {{"mesh", w.Navigation().HasMesh()}, {"agents", w.Navigation().ActiveAgentCount()}};

    // Set up front so that both keys exist without a manager. level, gameOver and pausePanel are
    // simply absent in that case, and a reader must allow for it.
    r["player"] = nullptr;
    r["enemies"] = nlohmann::json::array();
    const engine::Ref<game::GameManager>& manager = game::GameManager::instance;
    // Looser than InArena: a manager about to be destroyed is still reported, so arena can be
    // false while level is present.
    if (manager && &manager->World() == &w) {
        r["level"] = manager->Level;
        r["gameOver"] = manager->gameOver;
        r["pausePanel"] = manager->MainMenuPause && manager->MainMenuPause->ActiveInHierarchy();
        const engine::Ref<engine::GameObject> player = manager->Player();
        if (player && !player->IsDestroyRequested()) {
            const engine::Vec3 p = player->GetTransform().Position();
            const auto* health = player->GetComponent<game::PlayerHealth>();
            r["player"] = {{"x", p.x},
                           {"y", p.y},
                           {"z", p.z},
                           {"yaw", player->GetTransform().EulerAngles().y},
                           {"health", health ? nlohmann::json(health->currentHealth) : nlohmann::json()}};
        }
        // A generic lambda, so one body serves all five lists whatever their element types. Empty
        // entries and enemies marked for destruction are left out; a dead one still in its list is
        // kept, with alive telling the difference.
        const auto list = [&](const auto& enemies) {
            for (const auto& enemy : enemies) {
                if (!enemy || enemy->GetGameObject().IsDestroyRequested()) continue;
                const engine::Vec3 p = enemy->GetGameObject().GetTransform().Position();
                r["enemies"].push_back({{"id", enemy->GetGameObject().InstanceId()},
                                        {"kind", static_cast<int>(enemy->Kind())},
                                        {"x", p.x},
                                        {"y", p.y},
                                        {"z", p.z},
                                        {"health", enemy->currentHealth},
                                        {"alive", enemy->IsAlive()}});
            }
        };
        list(manager->enemies);
        list(manager->wolfs);
        list(manager->rhinos);
        list(manager->bulls);
        list(manager->devils);
    }
    r["spawned"] = spawnedId ? nlohmann::json(spawnedId) : nlohmann::json();

    const engine::GameObject* notice = w.Find("PortraitNotice");
    const auto* portrait = notice ? notice->GetComponent<game::PortraitNotice>() : nullptr;
    r["portraitNotice"] = portrait && portrait->notice && portrait->notice->ActiveInHierarchy();

    nlohmann::json controls = nlohmann::json::array();
    for (const engine::UiControl* c : w.Ui().Controls()) {
        engine::ScreenRect rect;
        // A control that yields no screen rectangle is left out of the report.
        if (!c->GetScreenRect(rect)) continue;
        nlohmann::json entry = RectJson(rect);
        entry["path"] = c->GetGameObject().Path();
        entry["type"] = ControlType(*c);
        const auto* label = c->GetGameObject().GetComponentInChildren<engine::Text>();
        entry["label"] = label ? label->text : std::string();
        if (const auto* touch = dynamic_cast<const engine::TouchButton*>(c)) entry["button"] = touch->buttonName;
        controls.push_back(std::move(entry));
    }
    r["controls"] = std::move(controls);

    nlohmann::json texts = nlohmann::json::array();
    for (const engine::Canvas* canvas : w.Ui().Canvases()) {
        // World-space canvases are passed over, so the list holds only text from the other
        // canvases that is not empty and has a screen rectangle.
        if (canvas->worldSpace) continue;
        std::vector<engine::Text*> found;
        canvas->GetGameObject().GetComponentsInChildren<engine::Text>(found);
        for (const engine::Text* t : found) {
            engine::ScreenRect rect;
            if (t->text.empty() || !w.Ui().GetScreenRect(t->GetGameObject(), rect)) continue;
            nlohmann::json entry = RectJson(rect);
            entry["text"] = t->text;
            entry["path"] = t->GetGameObject().Path();
            texts.push_back(std::move(entry));
        }
    }
    r["texts"] = std::move(texts);
    // The arguments ask for one compact line with non-ASCII text left unescaped. The replace
    // handler puts a substitute character in place of invalid UTF-8, where the default would
    // throw. The temporary string lives until the call returns, and the page's side copies it
    // before then.
    PageTestReport(r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace

engine::PlayerFolders WebPlayerFolders() { return {kDataFolder, kCacheFolder}; }

std::function<void(engine::World&)> WithWebPage(std::function<void(engine::World&)> beforeFrame) {
    return [inner = std::move(beforeFrame)](engine::World& world) {
        Page().BeforeFrame(world);
        // The caller's function may be empty, and calling an empty std::function would throw.
        if (inner) inner(world);
    };
}

}  // namespace app

// What the page calls (web/site/page.js).
extern "C" {
// EMSCRIPTEN_KEEPALIVE stops the linker from dropping functions that no C++ code calls, and C
// linkage keeps their names plain for the page's script.
EMSCRIPTEN_KEEPALIVE void horde_page_visibility(int hidden) { app::Page().Visibility(hidden != 0); }
EMSCRIPTEN_KEEPALIVE void horde_page_back() { app::Page().Back(); }
EMSCRIPTEN_KEEPALIVE void horde_page_stop() { app::Page().Stop(); }
}
