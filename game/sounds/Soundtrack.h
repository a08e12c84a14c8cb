#pragma once
// What plays under the game: the menu's theme in the menu; in an arena its groove, the boss layer
// over it while a boss is alive, and the ambience bed, so no stretch of play is silent.
//
// A service of the World, not a scene object: it holds loops of the AudioSystem (music on the
// music bus, the ambience on the effects bus) and reads the manager, so it adds nothing to what
// the World's state is and changes nothing in play. Beds fade in and out on real time.
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Subsystem.h"

namespace engine {
class AudioClip;
class World;
}  // namespace engine

namespace game {

class Soundtrack final : public engine::Subsystem {
public:
    enum class Mood { Quiet, Menu, Arena };

    // Each bed's level in the mix at full, before the player's bus volumes.
    static constexpr float kMenuLevel = 0.6f;
    static constexpr float kGrooveLevel = 0.55f;
    static constexpr float kBossLevel = 0.55f;
    static constexpr float kAmbienceLevel = 0.45f;
    static constexpr float kFadeSeconds = 2.0f;    // a bed from silent to full, or back
    static constexpr float kGameOverShare = 0.5f;  // the groove under the game-over panel

    explicit Soundtrack(engine::World& world);
    // Adds one to `world`, which keeps it.
    static Soundtrack& Install(engine::World& world);

    void AfterUpdate(float dt) override;

    Mood CurrentMood() const { return mood; }
    bool BossLayerUp() const { return boss.target > 0.0f; }
    // A bed's level now, 0..1 of its full level.
    float MenuShare() const { return menu.level; }
    float GrooveShare() const { return groove.level; }
    float BossShare() const { return boss.level; }
    float AmbienceShare() const { return ambience.level; }

private:
    struct Bed {
        const std::shared_ptr<const engine::AudioClip>& (*clip)();  // made on first use
        engine::AudioBus bus;
        float full;
        float level = 0.0f;  // share of `full` now
        float target = 0.0f;
        engine::AudioSystem::LoopId loop;
    };
    Mood Read() const;
    bool BossAlive() const;
    static float Toward(float level, float target, float dt);
    void Fade(Bed& bed, float dt);

    engine::World& world;
    Mood mood = Mood::Quiet;
    Bed menu, groove, boss, ambience;
};

}  // namespace game
