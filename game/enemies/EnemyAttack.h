#pragma once
// Melee attacks of the five ground enemy kinds: an in-reach test each frame and an attack cycle
// that feeds it to the animation, sharing one shape in GroundEnemyAttack.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class BoxCollider;
class NavMeshAgent;
class SphereCollider;
}  // namespace engine

namespace game {

// The shared shape. `WeaponCollider` is the shape the kind's weapon colliders have, so the body
// collider, of another shape, is never among them.
template <class WeaponCollider>
class GroundEnemyAttack : public engine::Behaviour {
public:
    float range = 3.0f;               // world units; a player exactly this far is out of reach
    float timeBetweenAttacks = 1.0f;  // seconds the cycle waits after starting an attack
    std::vector<engine::Ref<WeaponCollider>> weaponColliders;
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::GameObject> player;
    bool playerInRange = false;  // each kind reflects it under its own name

    // Animation events, where the blow begins and ends.
    void BeginAttack();
    void EndAttack();

protected:
    void Start() override;
    void Update() override;

    virtual void FetchExtras() {}
    virtual void InReach() = 0;
    virtual void OutOfReach() = 0;

    template <class T>
    static engine::TypeInfo ReflectHead(const char* name, const char* inRangeName);

private:
    engine::Routine attack();
};

class EnemyAttack final : public GroundEnemyAttack<engine::BoxCollider> {
    ENGINE_REFLECT()
protected:
    void InReach() override;
    void OutOfReach() override {}
};

class WolfAttack final : public GroundEnemyAttack<engine::BoxCollider> {
    ENGINE_REFLECT()
protected:
    void InReach() override;
    void OutOfReach() override;
};

class RhinoAttack final : public GroundEnemyAttack<engine::BoxCollider> {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::NavMeshAgent> nav;
    engine::Ref<engine::AudioSource> audiosource;
    std::shared_ptr<const engine::AudioClip> Rhinoattack;

protected:
    void FetchExtras() override;
    void InReach() override;
    void OutOfReach() override;
};

class BullAttack final : public GroundEnemyAttack<engine::SphereCollider> {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::NavMeshAgent> nav;

protected:
    void FetchExtras() override;
    void InReach() override;
    void OutOfReach() override;
};

class DevilAttack final : public GroundEnemyAttack<engine::BoxCollider> {
    ENGINE_REFLECT()
protected:
    void InReach() override;
    void OutOfReach() override;
};

}  // namespace game
