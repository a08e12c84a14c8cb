/*
 * Fades four looping beds to suit what the World is showing. After each update the active scene
 * and the game manager give a mood, the mood sets each bed's target, and the levels step toward
 * the targets and start, stop or set the volume of the audio loops. The boss layer comes last
 * because it follows the groove's loop.
 */
#include "game/sounds/Soundtrack.h"

#include <algorithm>

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"
#include "game/sounds/Music.h"

namespace game {

Soundtrack::Soundtrack(engine::World& w)
    : world(w),
      menu{sounds::MenuTheme, engine::AudioBus::Music, kMenuLevel, 0.0f, 0.0f, {}},
      groove{sounds::ArenaGroove, engine::AudioBus::Music, kGrooveLevel, 0.0f, 0.0f, {}},
      boss{sounds::ArenaBossLayer, engine::AudioBus::Music, kBossLevel, 0.0f, 0.0f, {}},
      ambience{sounds::ArenaAmbience, engine::AudioBus::Effects, kAmbienceLevel, 0.0f, 0.0f, {}} {}

Soundtrack& Soundtrack::Install(engine::World& world) {
    return static_cast<Soundtrack&>(world.AddSubsystem(std::make_unique<Soundtrack>(world)));
}

Soundtrack::Mood Soundtrack::Read() const {
    if (world.Scenes().ActiveSceneName() == "Menu") return Mood::Menu;
    // The manager's slot is shared by every World of the process: only this World's counts.
    const GameManager* manager = GameManager::instance.Get();
    if (manager && !manager->IsDestroyed() && &manager->World() == &world) return Mood::Arena;
    return Mood::Quiet;
}

// Needs a live manager, so AfterUpdate asks only in the arena mood. With 2 of a kind registered
// and 1 killed, one still lives.
bool Soundtrack::BossAlive() const {
    const GameManager& manager = *GameManager::instance.Get();
    for (int kind : {GameManager::kDevil, GameManager::kBull, GameManager::kRhino, GameManager::kHelicopter})
        if (manager.registeredTotal[kind] > manager.killedTotal[kind]) return true;
    return false;
}

// Steps at a constant rate and stops at the target: with dt 0.5 the step is 0.25, so 0.9 rising to
// 1 gives 1, not 1.15.
float Soundtrack::Toward(float level, float target, float dt) {
    const float step = dt / kFadeSeconds;
    return level < target ? std::min(target, level + step) : std::max(target, level - step);
}

// The level moves first, so a loop stops in the same update that its level reaches 0. The clip is
// asked for only when a loop has to start.
void Soundtrack::Fade(Bed& bed, float dt) {
    bed.level = Toward(bed.level, bed.target, dt);
    engine::AudioSystem& audio = world.Audio();
    const bool playing = audio.IsLooping(bed.loop);
    if (bed.level <= 0.0f) {
        if (playing) audio.StopLoop(bed.loop);
    } else if (!playing) {
        bed.loop = audio.PlayLoop(bed.clip(), bed.bus, bed.level * bed.full);
    } else {
        audio.SetLoopVolume(bed.loop, bed.level * bed.full);
    }
}

void Soundtrack::AfterUpdate(float) {
    mood = Read();
    const bool arena = mood == Mood::Arena;
    const bool over = arena && GameManager::instance->gameOver;
    menu.target = mood == Mood::Menu ? 1.0f : 0.0f;
    groove.target = arena ? (over ? kGameOverShare : 1.0f) : 0.0f;
    boss.target = arena && !over && BossAlive() ? 1.0f : 0.0f;
    ambience.target = arena ? 1.0f : 0.0f;

    // On real time: a pause or slow motion does not hold a fade.
    const float dt = world.Time().unscaledDeltaTime;
    Fade(menu, dt);
    Fade(ambience, dt);
    Fade(groove, dt);
    // The boss layer starts and stops with the groove, silent while no boss lives, so the two
    // stay on the same beat.
    boss.level = Toward(boss.level, boss.target, dt);
    engine::AudioSystem& audio = world.Audio();
    const bool grooving = audio.IsLooping(groove.loop);
    // Fade would not do here: it stops a bed at level 0, and the layer would then start partway
    // through the groove.
    if (grooving && !audio.IsLooping(boss.loop)) {
        boss.loop = audio.PlayLoop(boss.clip(), boss.bus, boss.level * boss.full);
    } else if (!grooving) {
        if (audio.IsLooping(boss.loop)) audio.StopLoop(boss.loop);
        // Back to 0, so the layer fades in afresh with the next groove.
        boss.level = 0.0f;
    } else {
        audio.SetLoopVolume(boss.loop, boss.level * boss.full);
    }
}

}  // namespace game
