#pragma once
// What the player is told of the fight, drawn over the view: the crosshair, hit and kill
// markers with their sounds, the red edge and an arc toward each source of a hit, the low
// health vignette, the level and boss banners, the kill counter and the game-over summary.
//
// It reads the HudEvents beside it and the game manager's state once a frame, after every other
// step has run, and changes nothing in play. Its fades run on real time, so they end while the
// game is paused or over.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "game/flow/GameManager.h"

namespace engine {
class AudioClip;
class Canvas;
class AudioSource;
class CrossMark;
class EdgeArc;
class EdgeGlow;
class Text;
}  // namespace engine

namespace game {

class Firearm;
class HudEvents;
struct PlayerHurtEvent;

class CombatHud final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    // The elements, in the HUD's own template.
    engine::Ref<engine::CrossMark> crosshair;
    engine::Ref<engine::CrossMark> hitMarker;
    engine::Ref<engine::EdgeGlow> damageEdge;
    engine::Ref<engine::EdgeGlow> lowHealthEdge;
    std::vector<engine::Ref<engine::EdgeArc>> hitArcs;  // one per source at a time; the oldest gives way
    engine::Ref<engine::Text> levelBanner;
    engine::Ref<engine::Text> bossBanner;
    engine::Ref<engine::Text> killCounter;
    engine::Ref<engine::Canvas> summary;  // switched on with the game-over panel
    engine::Ref<engine::Text> summaryLevel, summaryKills, summaryTime, summaryBest;
    engine::Ref<engine::AudioSource> audioSource;  // the HUD's own, for the markers' sounds
    std::shared_ptr<const engine::AudioClip> hitSound, killSound;

    // Tuning; seconds are real time.
    engine::Vec4 hitColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Vec4 killColor{1.0f, 0.2f, 0.15f, 1.0f};
    float hitMarkerSeconds = 0.25f;
    float killMarkerSeconds = 0.45f;
    float flashSeconds = 0.6f;   // the red edge's fade
    float flashAlpha = 0.55f;    // its strength at the moment of the hit
    float arcSeconds = 1.0f;     // an arc stays this long after its source's last hit
    int lowHealth = 30;          // health points at or under which the vignette shows
    float bannerSeconds = 2.5f;  // a banner's life; the last 40% fades

    // The arc's direction for a hit from `from`, seen from `eye`: degrees clockwise from the top
    // of the screen, 0 ahead, 90 to the right, 180 behind.
    static float DirectionOnScreen(const engine::Transform& eye, engine::Vec3 from);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    struct ArcState {
        engine::Ref<engine::GameObject> source;  // followed while it lives; empty: stays at `from`
        engine::Vec3 from{0.0f};
        float left = 0.0f;  // seconds
    };
    void TakePlayerColours();
    void ReadEvents(float dt);
    void TakeHurt(const PlayerHurtEvent& event);
    void ShowMarker(bool kill);
    void ShowArcs(float dt);
    void ShowBanners(const GameManager* manager, float dt);
    void ShowSummary(const GameManager* manager);
    bool CrosshairWanted(const GameManager* manager);
    void FindFirearms(engine::GameObject& player);

    engine::Ref<HudEvents> events;
    std::vector<ArcState> arcs;  // parallel to hitArcs
    float markerLeft = 0.0f, markerSeconds = 0.0f;
    bool markerIsKill = false;
    float markerGap = 0.0f, markerLength = 0.0f;  // the hit marker's own; a kill's is larger
    float flashLeft = 0.0f;
    float levelBannerLeft = 0.0f, bossBannerLeft = 0.0f;
    const GameManager* seenManager = nullptr;  // the manager the counts below were read from
    int seenLevel = 0;
    int seenBosses[GameManager::kKinds] = {};
    std::uint64_t coloursRevision = ~std::uint64_t{0};  // the settings revision the colours were taken from
    int shownKills = -1;
    double survived = 0.0;  // real seconds of play, pauses left out
    std::optional<int> keptBest;
    bool summaryShown = false;
    engine::Ref<engine::GameObject> firearmsOf;  // the player the list below was gathered from
    std::vector<engine::Ref<Firearm>> firearms;
};

}  // namespace game
