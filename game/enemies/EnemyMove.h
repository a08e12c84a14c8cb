#pragma once
// Pursuit of the five ground enemy kinds: steer toward the player every frame while the game runs
// and the enemy lives; stand down with the kind's trigger once the game is over.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace game {

class GroundEnemyHealth;
class EnemyHealth;
class WolfHealth;
class RhinoHealth;
class BullHealth;
class DevilHealth;

// The shared shape; each kind names its health field and its stand-down trigger.
class GroundEnemyMove : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::NavMeshAgent> nav;
    engine::Ref<engine::Animator> anim;

protected:
    explicit GroundEnemyMove(const char* standDownTrigger) : standDownTrigger(standDownTrigger) {}
    void Start() override;
    void Update() override;

    // Fills the kind's health field from this object, and answers from it.
    virtual void FetchHealth() = 0;
    virtual const GroundEnemyHealth& Health() const = 0;
    virtual void StartSound() {}

    template <class T>
    static engine::TypeInfo ReflectHead(const char* name);

private:
    const char* standDownTrigger;
};

class EnemyMove final : public GroundEnemyMove {
    ENGINE_REFLECT()
public:
    EnemyMove() : GroundEnemyMove("HeroDie") {}
    engine::Ref<EnemyHealth> enemyHealth;

protected:
    void FetchHealth() override;
    const GroundEnemyHealth& Health() const override;
};

class WolfMove final : public GroundEnemyMove {
    ENGINE_REFLECT()
public:
    WolfMove() : GroundEnemyMove("idle") {}
    engine::Ref<WolfHealth> wolfHealth;
    engine::Ref<engine::AudioSource> audioSource;
    std::shared_ptr<const engine::AudioClip> wolfSound;

protected:
    void FetchHealth() override;
    const GroundEnemyHealth& Health() const override;
    void StartSound() override;
};

class RhinoMove final : public GroundEnemyMove {
    ENGINE_REFLECT()
public:
    RhinoMove() : GroundEnemyMove("idle") {}
    engine::Ref<RhinoHealth> rhinoHealth;
    engine::Ref<engine::AudioSource> audioSouce;
    std::shared_ptr<const engine::AudioClip> RhinoSound;

protected:
    void FetchHealth() override;
    const GroundEnemyHealth& Health() const override;
    void StartSound() override;
};

class BullMove final : public GroundEnemyMove {
    ENGINE_REFLECT()
public:
    BullMove() : GroundEnemyMove("idle") {}
    engine::Ref<BullHealth> bullHealth;
    engine::Ref<engine::AudioSource> audio;

protected:
    void FetchHealth() override;
    const GroundEnemyHealth& Health() const override;
    void StartSound() override;
};

class devilMove final : public GroundEnemyMove {
    ENGINE_REFLECT()
public:
    devilMove() : GroundEnemyMove("HeroDie") {}
    engine::Ref<DevilHealth> devilHealth;

protected:
    void FetchHealth() override;
    const GroundEnemyHealth& Health() const override;
};

}  // namespace game
