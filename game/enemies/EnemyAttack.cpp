/*
 * Runs the melee of the ground enemies as two loops that meet in playerInRange. Update measures
 * the distance to the player each frame, and the attack routine reads the flag once per pass and
 * calls the kind's InReach or OutOfReach, which drive the animator and, for the rhino and the
 * bull, the agent's speed. The weapon colliders are not touched by the routine: BeginAttack and
 * EndAttack switch them. Start has to fill the references before it starts the routine.
 */
#include "game/enemies/EnemyAttack.h"

#include <glm/geometric.hpp>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/flow/GameManager.h"

namespace game {

// --- The shared shape ----------------------------------------------------------------------

namespace {
// The bull and the rhino creep while they strike and run otherwise.
constexpr float kStrikingSpeed = 1.0f;
constexpr float kRunningSpeed = 6.0f;
}  // namespace

template <class W>
template <class T>
engine::TypeInfo GroundEnemyAttack<W>::ReflectHead(const char* name, const char* inRangeName) {
    // Returned by value, so a kind can append its own fields before it keeps the result in a
    // static.
    engine::TypeInfo info = engine::TypeInfo::For<T>(name);
    info.Inherit(engine::Behaviour::Reflect())
        .Field("range", &GroundEnemyAttack::range)
        .Field("timeBetweenAttacks", &GroundEnemyAttack::timeBetweenAttacks)
        .Field("weaponColliders", &GroundEnemyAttack::weaponColliders)
        .Field("anim", &GroundEnemyAttack::anim)
        .Field("player", &GroundEnemyAttack::player)
        .Field(inRangeName, &GroundEnemyAttack::playerInRange)
        .Operation("BeginAttack", &GroundEnemyAttack::BeginAttack)
        .Operation("EndAttack", &GroundEnemyAttack::EndAttack);
    return info;
}

template <class W>
void GroundEnemyAttack<W>::Start() {
    player = GameManager::instance->Player();
    std::vector<W*> found;
    this->GetGameObject().GetComponentsInChildren(found);
    weaponColliders.assign(found.begin(), found.end());
    this->Bind(anim);
    // Has to come before the routine starts: the first pass can call OutOfReach, which writes
    // nav->speed on the rhino and the bull.
    FetchExtras();
    // Its first cycle runs now, before the first in-reach test, so it finds the player out of reach.
    this->StartRoutine(attack());
}

template <class W>
void GroundEnemyAttack<W>::Update() {
    // The distance is in three dimensions, so height counts: with a range of 3, a player 2 ahead
    // and 2.5 above is about 3.2 away and out of reach.
    playerInRange = glm::distance(this->GetTransform().Position(), player->GetTransform().Position()) < range;
}

template <class W>
engine::Routine GroundEnemyAttack<W>::attack() {
    // Each pass is one attack cycle; the next begins in the frame this one ends.
    for (;;) {
        // Once the game is over neither branch runs, so the animator and the speed stay as the
        // last pass left them.
        const bool over = GameManager::instance->gameOver;
        if (playerInRange && !over) {
            InReach();
            // A player who steps away during this wait is noticed only after it, so the striking
            // pose and speed can last that long.
            co_await engine::Wait(timeBetweenAttacks);
        } else if (!playerInRange && !over) {
            OutOfReach();
        }
        // Without this an out-of-reach pass would loop forever inside one frame.
        co_await engine::NextFrame();
    }
}

template <class W>
void GroundEnemyAttack<W>::BeginAttack() {
    for (const engine::Ref<W>& c : weaponColliders) c->SetEnabled(true);
}

template <class W>
void GroundEnemyAttack<W>::EndAttack() {
    for (const engine::Ref<W>& c : weaponColliders) c->SetEnabled(false);
}

// The member bodies are in this file, so both collider shapes are instantiated here for other
// files to link against.
template class GroundEnemyAttack<engine::BoxCollider>;
template class GroundEnemyAttack<engine::SphereCollider>;

// --- The five kinds --------------------------------------------------------------------------

const engine::TypeInfo& EnemyAttack::Reflect() {
    static const auto info = ReflectHead<EnemyAttack>("EnemyAttack", "playerInRange");
    return info;
}

// Plays the state directly and sets no flag, so the zombie has nothing to undo in OutOfReach.
void EnemyAttack::InReach() { anim->Play("Attack"); }

const engine::TypeInfo& WolfAttack::Reflect() {
    static const auto info = ReflectHead<WolfAttack>("WolfAttack", "playerInRange");
    return info;
}

// Animator parameters are found by name and the kinds spell theirs differently: PlayerinRange here
// and on the rhino, playerInrange on the bull, playerInRange on the devil.
void WolfAttack::InReach() { anim->SetBool("PlayerinRange", true); }
void WolfAttack::OutOfReach() { anim->SetBool("PlayerinRange", false); }

const engine::TypeInfo& RhinoAttack::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<RhinoAttack>("RhinoAttack", "playerInrange");
        i.Field("nav", &RhinoAttack::nav)
            .Field("audiosource", &RhinoAttack::audiosource)
            .Field("Rhinoattack", &RhinoAttack::Rhinoattack);
        return i;
    }();
    return info;
}

void RhinoAttack::FetchExtras() { Bind(nav); }

void RhinoAttack::InReach() {
    nav->speed = kStrikingSpeed;
    // The same source as the ambient loop, so the first attack ends that loop.
    Bind(audiosource);
    audiosource->clip = Rhinoattack;
    audiosource->Play();
    audiosource->loop = false;
    anim->SetBool("PlayerinRange", true);
}

void RhinoAttack::OutOfReach() {
    anim->SetBool("PlayerinRange", false);
    // Runs on every out-of-reach pass, so a speed set elsewhere is overwritten on the next one.
    nav->speed = kRunningSpeed;
}

const engine::TypeInfo& BullAttack::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<BullAttack>("BullAttack", "playerInrange");
        i.Field("nav", &BullAttack::nav);
        return i;
    }();
    return info;
}

void BullAttack::FetchExtras() { Bind(nav); }

void BullAttack::InReach() {
    nav->speed = kStrikingSpeed;
    anim->SetBool("playerInrange", true);
}

void BullAttack::OutOfReach() {
    anim->SetBool("playerInrange", false);
    nav->speed = kRunningSpeed;
}

const engine::TypeInfo& DevilAttack::Reflect() {
    static const auto info = ReflectHead<DevilAttack>("DevilAttack", "playerInrange");
    return info;
}

void DevilAttack::InReach() { anim->SetBool("playerInRange", true); }
void DevilAttack::OutOfReach() { anim->SetBool("playerInRange", false); }

}  // namespace game
