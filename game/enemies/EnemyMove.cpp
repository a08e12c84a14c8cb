#include "game/enemies/EnemyMove.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/EnemyHealth.h"
#include "game/flow/GameManager.h"

namespace game {

// --- The shared shape ----------------------------------------------------------------------

template <class T>
engine::TypeInfo GroundEnemyMove::ReflectHead(const char* name) {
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
    anim = engine::Ref<engine::Animator>(GetGameObject().GetComponent<engine::Animator>());
    nav = engine::Ref<engine::NavMeshAgent>(GetGameObject().GetComponent<engine::NavMeshAgent>());
    FetchHealth();
    StartSound();
}

void GroundEnemyMove::Update() {
    if (!Health().IsAlive()) return;
    if (!GameManager::instance->gameOver) nav->SetDestination(player->Position());
    else anim->SetTrigger(standDownTrigger);
}

namespace {

template <class H>
engine::Ref<H> Own(const engine::Component& self) {
    return engine::Ref<H>(self.GetGameObject().GetComponent<H>());
}

}  // namespace

// --- The five kinds --------------------------------------------------------------------------

const engine::TypeInfo& EnemyMove::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<EnemyMove>("EnemyMove");
        i.Field("enemyHealth", &EnemyMove::enemyHealth);
        return i;
    }();
    return info;
}
void EnemyMove::FetchHealth() { enemyHealth = Own<EnemyHealth>(*this); }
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
void WolfMove::FetchHealth() { wolfHealth = Own<WolfHealth>(*this); }
const GroundEnemyHealth& WolfMove::Health() const { return *wolfHealth; }
void WolfMove::StartSound() {
    // Loops only if the template's source does.
    audioSource = Own<engine::AudioSource>(*this);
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
void RhinoMove::FetchHealth() { rhinoHealth = Own<RhinoHealth>(*this); }
const GroundEnemyHealth& RhinoMove::Health() const { return *rhinoHealth; }
void RhinoMove::StartSound() {
    audioSouce = Own<engine::AudioSource>(*this);
    audioSouce->clip = RhinoSound;
    audioSouce->Play();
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
void BullMove::FetchHealth() { bullHealth = Own<BullHealth>(*this); }
const GroundEnemyHealth& BullMove::Health() const { return *bullHealth; }
void BullMove::StartSound() {
    // Whatever clip the template gave the source.
    audio = Own<engine::AudioSource>(*this);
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
void devilMove::FetchHealth() { devilHealth = Own<DevilHealth>(*this); }
const GroundEnemyHealth& devilMove::Health() const { return *devilHealth; }

}  // namespace game
