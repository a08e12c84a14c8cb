#pragma once
// Health, hits and death of the five ground enemy kinds, sharing one shape in GroundEnemyHealth.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class CapsuleCollider;
class Collider;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
class Slider;
class SphereCollider;
}  // namespace engine

namespace game {

// Which ground kind a health behaviour is; the values are the manager's per-kind indices.
enum class EnemyKind { Zombie, Wolf, Rhino, Bull, Devil };

// The shared shape: registration, the trigger path with its cool-down, the slider, the per-frame
// clock and sinking, switching the body off and the lie-then-sink removal.
class GroundEnemyHealth : public engine::Behaviour {
public:
    int startingHealth = 100;
    float timeSinceLastHit = 0.5f;  // seconds between two counted trigger hits
    float dissapearSpeed = 2.0f;    // units per second while sinking
    engine::Ref<engine::Slider> healthSlider;
    engine::Ref<engine::AudioSource> audioSource;
    double timer = 0.0;  // seconds since the last counted trigger hit (summed in double to stay exact)
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::NavMeshAgent> nav;
    bool isAlive = false;
    bool dissapearEnemy = false;
    int currentHealth = 0;

    bool IsAlive() const { return isAlive; }
    EnemyKind Kind() const { return kind; }

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    explicit GroundEnemyHealth(EnemyKind kind) : kind(kind) {}
    void Update() override;

    // Register with the manager's registry; report this enemy dead there.
    virtual void Register() = 0;
    virtual void ReportDeath() = 0;
    // The hit operation the trigger path runs, and what it does first on a counted entry.
    virtual void TriggerHit() = 0;
    virtual void OnCountedTrigger() {}
    // Before the damage and after the slider, while health was above zero.
    virtual void BeforeDamage() = 0;
    virtual void AfterDamage() {}
    // The kind's death steps, run by a fatal hit before its own kill operation.
    virtual void Die() = 0;

    // The shared head of every hit operation; true when health has run out: the kind's death
    // steps have run and the hit's kill operation is due. A hit on an enemy that has not started
    // or has already died does nothing: a second death report would keep its wave from ever ending.
    bool Hit(int damage);
    // The registry hears of each death once, whichever operations lead there.
    void ReportDeathOnce();
    void StartAlive();
    void SwitchOff(engine::Collider* body, engine::Rigidbody* rigidBody);
    // A template that lacks a part gets one error naming it at start; the steps then skip that
    // part, so the enemy still dies, is reported and is removed and its wave can end.
    void Require(bool present, const char* part) const;
    template <class Body, class BodyCollider>
    void RequireCommon(const engine::Ref<Body>& body, const engine::Ref<BodyCollider>& collider,
                       const char* colliderName) const {
        Require(static_cast<bool>(body), "Rigidbody");
        Require(static_cast<bool>(collider), colliderName);
        Require(static_cast<bool>(nav), "NavMeshAgent");
        Require(static_cast<bool>(anim), "Animator");
        Require(static_cast<bool>(healthSlider), "health slider");
    }
    // On `audioSource`, when there is one.
    void PlayClip(const std::shared_ptr<const engine::AudioClip>& clip, bool loopOff);
    // The body lies `lie` seconds, sinks for `sink` seconds, then the whole object goes.
    engine::Routine Removal(float lie, float sink);

    // The shared fields, in declared order, around the kind's own rigid body and collider fields.
    template <class T>
    static engine::TypeInfo ReflectHead(const char* name);
    static void ReflectTail(engine::TypeInfo& info);

private:
    EnemyKind kind;
    bool deathReported = false;
};

// The zombie.
class EnemyHealth final : public GroundEnemyHealth {
    ENGINE_REFLECT()
public:
    EnemyHealth() : GroundEnemyHealth(EnemyKind::Zombie) {}
    engine::Ref<engine::Rigidbody> rigidBody;
    engine::Ref<engine::CapsuleCollider> capsuleCollider;
    engine::Ref<engine::ParticleSystem> blood;
    engine::Ref<engine::ParticleSystem> deathParticles;
    std::shared_ptr<const engine::AudioClip> zombieSprint;
    std::shared_ptr<const engine::AudioClip> zombieDeath;

    void takeHit();   // 100: trigger path, grenades and launcher projectiles
    void takeHit1();  // 100: bound in scenes
    void takeHit2();  // 20: bullets
    void KillEnemy();
    void KillEnemy1();
    void KillEnemy2();

protected:
    void Start() override;
    void Register() override;
    void ReportDeath() override;
    void TriggerHit() override { takeHit(); }
    void OnCountedTrigger() override;
    void BeforeDamage() override;
    void AfterDamage() override;
    void Die() override;

private:
    void Kill();  // what each kill operation does
};

// The wolf: it reports its death from the hit operation and lies longer after a heavy hit.
class WolfHealth final : public GroundEnemyHealth {
    ENGINE_REFLECT()
public:
    WolfHealth() : GroundEnemyHealth(EnemyKind::Wolf) {}
    engine::Ref<engine::Rigidbody> rigidBody;
    engine::Ref<engine::SphereCollider> sphereCollider;
    std::shared_ptr<const engine::AudioClip> deadWolf;
    std::shared_ptr<const engine::AudioClip> WolfHurt;

    void takeHit();   // 100: trigger path, grenades and launcher projectiles
    void takeHit1();  // 20: bullets
    void KillEnemy();
    void KillEnemy1();

protected:
    void Start() override;
    void Register() override;
    void ReportDeath() override;
    void TriggerHit() override { takeHit(); }
    void BeforeDamage() override;
    void Die() override;

private:
    // `lie`: seconds the body lies before it sinks.
    void Kill(bool loopOff, float lie);
};

// The rhino, the bull and the devil: light `takeHit`, heavy `takeHit2`, the "damage" state on
// every hit, and the removal started by the hit operation once the kill operation returns.
class BeastHealth : public GroundEnemyHealth {
public:
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::CapsuleCollider> capsuleCollider;

    void takeHit();   // 20: bullets
    void takeHit2();  // 100: trigger path, grenades and launcher projectiles
    void killEnemy();
    void killEnemy2();

protected:
    struct Death {
        const char* trigger;
        float lie;   // seconds lying still
        float sink;  // seconds sinking
    };
    BeastHealth(EnemyKind kind, Death death) : GroundEnemyHealth(kind), death(death) {}

    void Start() override;
    void TriggerHit() override { takeHit2(); }
    void BeforeDamage() override;
    void Die() override;
    // The kind's death clip; null plays nothing.
    virtual std::shared_ptr<const engine::AudioClip> DeathSound() const = 0;
    virtual void StartSound() {}

    template <class T>
    static engine::TypeInfo ReflectBeast(const char* name);

private:
    // Run by a fatal hit once its kill operation has returned.
    void StartRemoval();
    void Kill();  // what each kill operation does
    Death death;
};

class RhinoHealth final : public BeastHealth {
    ENGINE_REFLECT()
public:
    RhinoHealth() : BeastHealth(EnemyKind::Rhino, {"DeadRhino", 10.0f, 5.0f}) {}
    std::shared_ptr<const engine::AudioClip> RhinoDeathSound;

protected:
    void Register() override;
    void ReportDeath() override;
    std::shared_ptr<const engine::AudioClip> DeathSound() const override { return RhinoDeathSound; }
};

class BullHealth final : public BeastHealth {
    ENGINE_REFLECT()
public:
    BullHealth() : BeastHealth(EnemyKind::Bull, {"die", 10.0f, 5.0f}) {}
    std::shared_ptr<const engine::AudioClip> bullDeathSound;

protected:
    void Register() override;
    void ReportDeath() override;
    std::shared_ptr<const engine::AudioClip> DeathSound() const override { return bullDeathSound; }
};

// Dies silently; its wings sound from the start.
class DevilHealth final : public BeastHealth {
    ENGINE_REFLECT()
public:
    DevilHealth() : BeastHealth(EnemyKind::Devil, {"devilDie", 1.0f, 5.0f}) {}
    std::shared_ptr<const engine::AudioClip> devilWings;

protected:
    void Register() override;
    void ReportDeath() override;
    std::shared_ptr<const engine::AudioClip> DeathSound() const override { return nullptr; }
    void StartSound() override;
};

}  // namespace game
