/*
 * Drives five kinds of ground enemy toward the player through their navigation agents, and sets a
 * stand-down trigger instead once the game is over. The shared Start fills the common references,
 * then calls FetchHealth and StartSound for what differs by kind. Update asks about life only
 * through Health, which dereferences what FetchHealth filled, so Start has to run first. Start
 * also needs the GameManager instance and its player to exist already.
 */
#include "game/enemies/EnemyMove.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/EnemyHealth.h"
#include "game/flow/GameManager.h"

namespace game {

// --- The shared shape ----------------------------------------------------------------------

template <class T>
engine::TypeInfo GroundEnemyMove::ReflectHead(const char* name) {
    // Returned by value, so each kind's Reflect can append its own fields after the shared ones.
    engine::TypeInfo info = engine::TypeInfo::For<T>(name);
    info.Inherit(engine::Behaviour::Reflect())
        .Field("player", &GroundEnemyMove::player)
        .Field("nav", &GroundEnemyMove::nav)
        .Field("anim", &GroundEnemyMove::anim);
    return info;
}

void GroundEnemyMove::Start() {
    // Cached once: the player object lasts the whole game.
    player = engine::Ref<engine::Transform>(&GameManager::instance->Player()->GetTransform());
    Bind(anim);
    Bind(nav);
    FetchHealth();
    StartSound();
}

void GroundEnemyMove::Update() {
    // Leaves a dead enemy alone: it gets neither a new destination nor the stand-down trigger.
    if (!Health().IsAlive()) return;
    // The destination is a position, not a link to the player, so it is set again every frame to
    // follow movement.
    if (!GameManager::instance->gameOver) nav->SetDestination(player->Position());
    else anim->SetTrigger(standDownTrigger);
}

// --- The five kinds --------------------------------------------------------------------------

const engine::TypeInfo& EnemyMove::Reflect() {
    // The lambda runs once, on the first call; later calls return the same object.
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<EnemyMove>("EnemyMove");
        i.Field("enemyHealth", &EnemyMove::enemyHealth);
        return i;
    }();
    return info;
}
void EnemyMove::FetchHealth() { Bind(enemyHealth); }
// Converting to the base reference needs the full health type, which the header only
// forward-declares, so each kind's Health is defined here.
const GroundEnemyHealth& EnemyMove::Health() const { return *enemyHealth; }

const engine::TypeInfo& WolfMove::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<WolfMove>("WolfMove");
        i.Field("wolfHealth", &WolfMove::wolfHealth)
            .Field("audioSource", &WolfMove::audioSource)
            .Field("wolfSound", &WolfMove::wolfSound);
        return i;
    }();
    return info;
}
void WolfMove::FetchHealth() { Bind(wolfHealth); }
const GroundEnemyHealth& WolfMove::Health() const { return *wolfHealth; }
void WolfMove::StartSound() {
    // Loops only if the template's source does.
    Bind(audioSource);
    // The clip goes in before Play, so that playback starts with this kind's sound.
    audioSource->clip = wolfSound;
    audioSource->Play();
}

const engine::TypeInfo& RhinoMove::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<RhinoMove>("RhinoMove");
        i.Field("rhinoHealth", &RhinoMove::rhinoHealth)
            .Field("audioSouce", &RhinoMove::audioSouce)
            .Field("RhinoSound", &RhinoMove::RhinoSound);
        return i;
    }();
    return info;
}
void RhinoMove::FetchHealth() { Bind(rhinoHealth); }
const GroundEnemyHealth& RhinoMove::Health() const { return *rhinoHealth; }
void RhinoMove::StartSound() {
    Bind(audioSouce);
    audioSouce->clip = RhinoSound;
    audioSouce->Play();
    // Looping is switched on here whatever the template's source had, unlike the wolf's.
    audioSouce->loop = true;
}

const engine::TypeInfo& BullMove::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<BullMove>("BullMove");
        i.Field("bullHealth", &BullMove::bullHealth).Field("audio", &BullMove::audio);
        return i;
    }();
    return info;
}
void BullMove::FetchHealth() { Bind(bullHealth); }
const GroundEnemyHealth& BullMove::Health() const { return *bullHealth; }
void BullMove::StartSound() {
    // Whatever clip the template gave the source.
    Bind(audio);
    audio->Play();
}

const engine::TypeInfo& devilMove::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<devilMove>("devilMove");
        i.Field("devilHealth", &devilMove::devilHealth);
        return i;
    }();
    return info;
}
// This kind has no StartSound of its own, so the empty base version runs.
void devilMove::FetchHealth() { Bind(devilHealth); }
const GroundEnemyHealth& devilMove::Health() const { return *devilHealth; }

}  // namespace game
