/*
 * Draws the combat overlay: crosshair, hit marker, damage flash and arcs, banners, kill counter
 * and the end-of-run summary. `LateUpdate` polls the game manager and drains the queue in
 * `HudEvents`; both feed countdown timers, and the widgets' visibility and alpha are worked out
 * from the time left. Counts seen last frame are kept so that a banner appears on a rise. `Start`
 * must run first, as it sizes the arc states and records the marker's resting shape. Widgets are
 * optional: an unset one is skipped.
 */
#include "game/hud/CombatHud.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Shapes.h"
#include "game/hud/HudEvents.h"
#include "game/hud/RunSummary.h"
#include "game/player/PlayerHealth.h"
#include "game/weapons/Firearm.h"

namespace game {

namespace {

// The kinds that get a banner when one appears, with its words.
struct Boss {
    GameManager::Kind kind;
    const char* banner;
};
// Each kind also indexes the manager's registeredTotal. Order matters when two bosses register in
// the same frame: the later row overwrites the earlier one's words, so a bull and a helicopter
// together show the helicopter.
constexpr Boss kBosses[] = {
    {GameManager::kDevil, "BOSS: DEVIL"},
    {GameManager::kBull, "BOSS: BULL"},
    {GameManager::kRhino, "BOSS: RHINO"},
    {GameManager::kHelicopter, "BOSS: HELICOPTER"},
};

constexpr float kFadeShare = 0.4f;  // the last share of a banner's life fades out
constexpr float kArcFadeSeconds = 0.3f;
constexpr float kKillMarkerGrowth = 1.4f;

// Accepts an unset element, and calls SetEnabled only on a change, so callers may run it every
// frame.
template <class T>
void Show(const engine::Ref<T>& element, bool on) {
    if (element && element->IsEnabled() != on) element->SetEnabled(on);
}

// 1 for most of a life of `total` seconds, then down to 0 as `left` runs out.
float FadeOut(float left, float total) {
    // Also keeps a zero `total` out of the division. With a total of 2 s the fade takes the last
    // 0.8 s: 1 s left gives 1.25, cut to 1, and 0.4 s left gives 0.5.
    if (left <= 0.0f || total <= 0.0f) return 0.0f;
    return std::clamp(left / (total * kFadeShare), 0.0f, 1.0f);
}

void SetAlpha(engine::Text& text, float alpha) { text.color.w = alpha; }

}  // namespace

const engine::TypeInfo& CombatHud::Reflect() {
    static const auto info = engine::TypeInfo::For<CombatHud>("CombatHud")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("crosshair", &CombatHud::crosshair)
                                 .Field("hitMarker", &CombatHud::hitMarker)
                                 .Field("damageEdge", &CombatHud::damageEdge)
                                 .Field("lowHealthEdge", &CombatHud::lowHealthEdge)
                                 .Field("hitArcs", &CombatHud::hitArcs)
                                 .Field("levelBanner", &CombatHud::levelBanner)
                                 .Field("bossBanner", &CombatHud::bossBanner)
                                 .Field("killCounter", &CombatHud::killCounter)
                                 .Field("summary", &CombatHud::summary)
                                 .Field("summaryLevel", &CombatHud::summaryLevel)
                                 .Field("summaryKills", &CombatHud::summaryKills)
                                 .Field("summaryTime", &CombatHud::summaryTime)
                                 .Field("summaryBest", &CombatHud::summaryBest)
                                 .Field("audioSource", &CombatHud::audioSource)
                                 .Field("hitSound", &CombatHud::hitSound)
                                 .Field("killSound", &CombatHud::killSound)
                                 .Field("hitColor", &CombatHud::hitColor)
                                 .Field("killColor", &CombatHud::killColor)
                                 .Field("hitMarkerSeconds", &CombatHud::hitMarkerSeconds)
                                 .Field("killMarkerSeconds", &CombatHud::killMarkerSeconds)
                                 .Field("flashSeconds", &CombatHud::flashSeconds)
                                 .Field("flashAlpha", &CombatHud::flashAlpha)
                                 .Field("arcSeconds", &CombatHud::arcSeconds)
                                 .Field("lowHealth", &CombatHud::lowHealth)
                                 .Field("bannerSeconds", &CombatHud::bannerSeconds);
    return info;
}

// Gives the bearing of `from` around the vertical axis, in degrees: 0 is ahead, 90 to the right,
// 180 behind. Facing +z, a source 3 to the right and 3 ahead gives atan2(3, 3), or 45.
float CombatHud::DirectionOnScreen(const engine::Transform& eye, engine::Vec3 from) {
    // Turning only: an attacker behind is at the bottom whether the view looks up or down.
    engine::Vec3 ahead = eye.Forward();
    ahead.y = 0.0f;
    if (glm::length(ahead) < 1e-4f) ahead = engine::Vec3(eye.Up().x, 0.0f, eye.Up().z);  // looking straight down
    if (glm::length(ahead) < 1e-4f) return 180.0f;
    ahead = glm::normalize(ahead);
    // `ahead` turned a quarter about the vertical; it needs no normalising because `ahead` is
    // already flat and of unit length.
    const engine::Vec3 right(ahead.z, 0.0f, -ahead.x);
    const engine::Vec3 to = from - eye.Position();
    const float x = glm::dot(to, right), z = glm::dot(to, ahead);
    if (std::abs(x) < 1e-4f && std::abs(z) < 1e-4f) return 180.0f;  // at the eye: from below
    return engine::math::WrapDegrees(glm::degrees(std::atan2(x, z)));
}

void CombatHud::Start() {
    events = engine::Ref<HudEvents>(GetGameObject().GetComponent<HudEvents>());
    if (!events)
        World().Log().Warning("CombatHud on '{}' has no HudEvents beside it: no hit markers or damage arcs",
                              GetGameObject().Path());
    // One state per arc widget, matched by index in ShowArcs.
    arcs.assign(hitArcs.size(), ArcState{});
    if (hitMarker) {
        // Kept so that ShowMarker can scale from the resting size each time. A gap of 10 grows to
        // 14 for a kill and returns to 10 for the next hit, rather than growing again.
        markerGap = hitMarker->gap;
        markerLength = hitMarker->length;
    }
    // Read once and handed to the summary as it is, so the summary gets the best level known when
    // the HUD started.
    keptBest = KeptBestLevel(World(), World().Scenes().ActiveSceneName());
    Show(hitMarker, false);
    Show(damageEdge, false);
    Show(lowHealthEdge, false);
    for (const auto& arc : hitArcs) Show(arc, false);
    if (levelBanner) levelBanner->text.clear();
    if (bossBanner) bossBanner->text.clear();
    Show(summary, false);
}

void CombatHud::LateUpdate() {
    // Unscaled time keeps fades running when the game is paused or slowed.
    const float dt = World().Time().unscaledDeltaTime;
    const GameManager* manager = GameManager::instance.Get();
    if (manager != seenManager) {
        // A new run's manager: its counts so far are where banners start from.
        seenManager = manager;
        // Taking the current counts as the baseline keeps old events quiet: a manager first seen
        // at level 3 shows no banner until level 4.
        seenLevel = manager ? manager->Level : 0;
        for (int kind = 0; kind < GameManager::kKinds; ++kind)
            seenBosses[kind] = manager ? manager->registeredTotal[kind] : 0;
    }
    // Counts real seconds, but not while time is stopped or after the run has ended.
    if (manager && !manager->gameOver && World().Time().timeScale > 0.0f) survived += dt;

    TakePlayerColours();
    // Runs before ShowArcs so that damage taken is drawn in the same frame.
    ReadEvents(dt);
    Show(crosshair, CrosshairWanted(manager));
    ShowArcs(dt);
    ShowBanners(manager, dt);
    ShowSummary(manager);
}

// The player's crosshair colour and damage palette, over the template's; each keeps its own
// alpha, which the HUD fades.
void CombatHud::TakePlayerColours() {
    // The hit marker is left out: ShowMarker colours it from hitColor or killColor.
    const engine::Settings& kept = World().Settings();
    if (kept.Revision() == coloursRevision) return;  // the colours change only with the settings
    coloursRevision = kept.Revision();
    const engine::PlayerSettings& settings = kept.Values();
    const auto take = [](engine::Vec4& colour, engine::Vec4 rgb) {
        colour = engine::Vec4(rgb.x, rgb.y, rgb.z, colour.w);
    };
    if (crosshair) take(crosshair->color, settings.CrosshairRgba());
    const engine::Vec4 damage = settings.DamageRgba();
    if (damageEdge) take(damageEdge->color, damage);
    if (lowHealthEdge) take(lowHealthEdge->color, damage);
    for (const auto& arc : hitArcs)
        if (arc) take(arc->color, damage);
}

void CombatHud::ReadEvents(float dt) {
    if (events) {
        // All hits of a frame merge into one marker and one sound, and a single kill among them
        // makes it a kill marker. Three hits with one kill show one kill.
        bool hit = false, kill = false;
        for (const EnemyHitEvent& e : events->EnemyHits()) {
            hit = true;
            kill = kill || e.kill;
        }
        if (hit) ShowMarker(kill);
        for (const PlayerHurtEvent& e : events->PlayerHurts()) TakeHurt(e);
        // Without this the same hits would restart the marker and the flash every frame.
        events->Clear();
    }

    markerLeft = std::max(0.0f, markerLeft - dt);
    if (hitMarker) {
        // With a life of 0.2 s, 0.15 s left gives 1.5, cut to 1, and 0.05 s left gives 0.5.
        Show(hitMarker, markerLeft > 0.0f);
        // Full for the first half of its life, then fading.
        hitMarker->color.w = markerSeconds > 0.0f ? std::min(1.0f, 2.0f * markerLeft / markerSeconds) : 0.0f;
    }

    flashLeft = std::max(0.0f, flashLeft - dt);
    if (damageEdge) {
        Show(damageEdge, flashLeft > 0.0f);
        // Falls evenly from flashAlpha: at half of flashSeconds the edge has half that alpha. A
        // zero flashSeconds is kept out of the division.
        damageEdge->color.w = flashSeconds > 0.0f ? flashAlpha * flashLeft / flashSeconds : 0.0f;
    }

    if (lowHealthEdge) {
        const GameManager* manager = GameManager::instance.Get();
        engine::Ref<engine::GameObject> player = manager ? manager->Player() : engine::Ref<engine::GameObject>();
        const PlayerHealth* health = player ? player->GetComponent<PlayerHealth>() : nullptr;
        // The player is looked up afresh each frame, and currentHealth counts only once its
        // component has started; with no player the edge is hidden.
        Show(lowHealthEdge, health && health->HasStarted() && health->currentHealth <= lowHealth);
    }
}

// A hit held back by a kill's marker returns before the audio step too, so it makes no sound.
void CombatHud::ShowMarker(bool kill) {
    // A kill outranks a hit still on screen; a hit does not cut a kill's marker short.
    if (!kill && markerIsKill && markerLeft > 0.0f) return;
    markerIsKill = kill;
    markerSeconds = kill ? killMarkerSeconds : hitMarkerSeconds;
    markerLeft = markerSeconds;
    if (hitMarker) {
        // Sets alpha as well, which ReadEvents overwrites with the fade later in the same frame.
        hitMarker->color = kill ? killColor : hitColor;
        const float growth = kill ? kKillMarkerGrowth : 1.0f;
        hitMarker->gap = markerGap * growth;
        hitMarker->length = markerLength * growth;
    }
    if (audioSource) {
        const auto& clip = kill ? killSound : hitSound;
        if (clip && audioSource->IsEnabled()) audioSource->PlayOneShot(clip);
    }
}

void CombatHud::TakeHurt(const PlayerHurtEvent& event) {
    // Set before the arc test, so the flash works even when the HUD has no arcs.
    flashLeft = flashSeconds;
    if (arcs.empty()) return;
    // The same source refreshes its own arc; a new one takes a free arc, or the oldest.
    std::size_t slot = arcs.size();
    if (event.source)
        for (std::size_t i = 0; i < arcs.size(); ++i)
            if (arcs[i].left > 0.0f && arcs[i].source == event.source) slot = i;
    // A slot equal to the size means no live arc has this source; a hurt without a source always
    // ends up here. Each arc starts with the same arcSeconds, so the least time left is a free arc
    // or the oldest: 0.8, 0, 0.3 picks the second, and 0.8, 0.5, 0.3 the third.
    if (slot == arcs.size()) {
        slot = 0;
        for (std::size_t i = 1; i < arcs.size(); ++i)
            if (arcs[i].left < arcs[slot].left) slot = i;
    }
    arcs[slot] = ArcState{event.source, event.from, arcSeconds};
}

void CombatHud::ShowArcs(float dt) {
    const engine::Camera* camera = World().Render().MainCamera();
    for (std::size_t i = 0; i < arcs.size() && i < hitArcs.size(); ++i) {
        ArcState& state = arcs[i];
        const engine::Ref<engine::EdgeArc>& arc = hitArcs[i];
        // Ages even when there is no camera or widget to draw with, so an arc does not reappear
        // late.
        state.left = std::max(0.0f, state.left - dt);
        if (state.left <= 0.0f) state.source.Reset();
        const bool on = state.left > 0.0f && camera && arc;
        Show(arc, on);
        if (!on) continue;
        // Follows the source while it exists; once it is gone the arc keeps pointing at its last
        // known place.
        if (state.source) state.from = state.source->GetTransform().Position();
        arc->direction = DirectionOnScreen(camera->GetTransform(), state.from);
        // Alpha tops out at 0.9 and drops over the last 0.3 s: 0.15 s left gives 0.45.
        arc->color.w = std::clamp(state.left / kArcFadeSeconds, 0.0f, 1.0f) * 0.9f;
    }
}

void CombatHud::ShowBanners(const GameManager* manager, float dt) {
    // Aged before new banners are set, so a fresh one begins with its full time.
    levelBannerLeft = std::max(0.0f, levelBannerLeft - dt);
    bossBannerLeft = std::max(0.0f, bossBannerLeft - dt);
    const bool over = manager && manager->gameOver;
    if (manager && !over) {
        if (manager->Level > seenLevel && levelBanner) {
            levelBanner->text = fmt::format("LEVEL {}", manager->Level);
            levelBannerLeft = bannerSeconds;
        }
        for (const Boss& boss : kBosses)
            if (manager->registeredTotal[boss.kind] > seenBosses[boss.kind] && bossBanner) {
                bossBanner->text = boss.banner;
                bossBannerLeft = bannerSeconds;
            }
    }
    // Runs during game over too, and whether or not a banner widget exists, so a rise is never
    // announced late.
    if (manager) {
        seenLevel = manager->Level;
        for (int kind = 0; kind < GameManager::kKinds; ++kind) seenBosses[kind] = manager->registeredTotal[kind];
    }
    if (over) levelBannerLeft = bossBannerLeft = 0.0f;  // the summary takes the screen
    if (levelBanner) {
        SetAlpha(*levelBanner, FadeOut(levelBannerLeft, bannerSeconds));
        Show(levelBanner, levelBannerLeft > 0.0f);
    }
    if (bossBanner) {
        SetAlpha(*bossBanner, FadeOut(bossBannerLeft, bannerSeconds));
        Show(bossBanner, bossBannerLeft > 0.0f);
    }
    if (killCounter) {
        int kills = 0;
        if (manager)
            for (int kind = 0; kind < GameManager::kKinds; ++kind) kills += manager->killedTotal[kind];
        // The test for empty text forces the first write even if the count equals the initial
        // shownKills.
        if (kills != shownKills || killCounter->text.empty()) {  // formatted on change only: no allocation a frame
            shownKills = kills;
            killCounter->text = fmt::format("Kills {}", kills);
        }
        Show(killCounter, manager != nullptr);
    }
}

void CombatHud::ShowSummary(const GameManager* manager) {
    const bool panelShown = manager && manager->gameOver && manager->PauseMenu &&
                            manager->PauseMenu->ActiveInHierarchy();
    // Fills the lines only on the frame the panel appears; summaryShown falls back when it hides,
    // so the next appearance fills them again.
    if (panelShown && !summaryShown) {
        RunStats stats;
        stats.level = manager->Level;
        for (int kind = 0; kind < GameManager::kKinds; ++kind)
            stats.kills[static_cast<std::size_t>(kind)] = manager->killedTotal[kind];
        stats.seconds = survived;
        stats.keptBest = keptBest;
        const SummaryLines lines = FormatSummary(stats);
        if (summaryLevel) summaryLevel->text = lines.level;
        if (summaryKills) summaryKills->text = lines.kills;
        if (summaryTime) summaryTime->text = lines.time;
        if (summaryBest) summaryBest->text = lines.best;
    }
    summaryShown = panelShown;
    Show(summary, panelShown);
}

bool CombatHud::CrosshairWanted(const GameManager* manager) {
    if (manager && manager->gameOver) return false;
    for (const engine::SpriteRenderer* sprite : World().Render().SpriteRenderers())
        if (sprite->reticle) return false;  // the scope draws its own
    engine::Ref<engine::GameObject> player = manager ? manager->Player() : engine::Ref<engine::GameObject>();
    // With no player there is no weapon to aim, so the crosshair stays.
    if (!player) return true;
    // The component search is repeated only when the player object changes; aiming and activity
    // are checked on the kept list every frame.
    if (firearmsOf != player) FindFirearms(*player);
    for (const engine::Ref<Firearm>& firearm : firearms)
        if (firearm && firearm->isAiming && firearm->IsEnabled() && firearm->GetGameObject().ActiveInHierarchy())
            return false;
    return true;
}

void CombatHud::FindFirearms(engine::GameObject& player) {
    firearmsOf = engine::Ref<engine::GameObject>(&player);
    std::vector<Firearm*> found;
    // Inactive weapons are included so that one switched on later is already in the list. The
    // caller skips those not in use.
    player.GetComponentsInChildren(found, /*includeInactive=*/true);
    firearms.assign(found.begin(), found.end());
}

}  // namespace game
