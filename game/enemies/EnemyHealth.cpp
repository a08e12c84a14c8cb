/*
 * Takes a ground enemy from full health through its hits to a counted death and the removal of its
 * body. A takeHit operation calls Hit, which runs the kind's hooks around the loss of health and
 * calls Die when none is left. Its true result sends the caller on to the kill step, which reports
 * to the GameManager and switches the body off. Removal then lets the body lie, has Update sink it
 * through dissapearEnemy, and destroys the object. The rhino, the bull and the devil share
 * BeastHealth; the zombie and the wolf have their own steps.
 */
#include "game/enemies/EnemyHealth.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphics.h"
#include "game/flow/GameManager.h"

namespace game {

// --- The shared shape ----------------------------------------------------------------------

template <class T>
engine::TypeInfo GroundEnemyHealth::ReflectHead(const char* name) {
    engine::TypeInfo info = engine::TypeInfo::For<T>(name);
    info.Inherit(engine::Behaviour::Reflect())
        .Field("startingHealth", &GroundEnemyHealth::startingHealth)
        .Field("timeSinceLastHit", &GroundEnemyHealth::timeSinceLastHit)
        .Field("dissapearSpeed", &GroundEnemyHealth::dissapearSpeed)
        .Field("healthSlider", &GroundEnemyHealth::healthSlider)
        .Field("audioSource", &GroundEnemyHealth::audioSource)
        .Field("timer", &GroundEnemyHealth::timer)
        .Field("anim", &GroundEnemyHealth::anim)
        .Field("nav", &GroundEnemyHealth::nav)
        .Field("isAlive", &GroundEnemyHealth::isAlive);
    return info;
}

// Separate from the head so that a kind can place its own body and collider fields between the two
// groups.
void GroundEnemyHealth::ReflectTail(engine::TypeInfo& info) {
    info.Field("dissapearEnemy", &GroundEnemyHealth::dissapearEnemy)
        .Field("currentHealth", &GroundEnemyHealth::currentHealth);
}

void GroundEnemyHealth::Update() {
    const float dt = World().Time().deltaTime;
    timer += dt;
    // Sinks along the body's own down axis once Removal has set the flag. At a dissapearSpeed of
    // 2, a sink time of 2 seconds lowers it by 4 units.
    if (dissapearEnemy) GetTransform().Translate(engine::Vec3(0.0f, -dissapearSpeed * dt, 0.0f), engine::Space::Self);
}

void GroundEnemyHealth::OnTriggerEnter(engine::Collider& other) {
    // The timer is a cooldown between counted triggers. It restarts only at the end of this
    // method, so a trigger turned away by one of these tests does not lengthen the wait.
    if (!engine::TimeReaches(timer, timeSinceLastHit)) return;
    if (GameManager::instance->gameOver) return;
    if (!other.CompareTag("PlayerWeapon")) return;
    OnCountedTrigger();
    TriggerHit();
    timer = 0.0;
}

// Returns true only for the hit that kills, which tells the caller to run its kill step. With 50
// health and hits of 20 the health goes 30, 10, -10, and the third call returns true. Die must
// clear isAlive, or later hits would kill again and start a second removal.
bool GroundEnemyHealth::Hit(int damage) {
    if (!isAlive) return false;
    // An enemy still alive with no health left skips the damage and its hooks and goes straight to
    // Die.
    if (currentHealth > 0) {
        BeforeDamage();
        currentHealth -= damage;
        if (healthSlider) healthSlider->SetValue(static_cast<float>(currentHealth));
        AfterDamage();
        if (currentHealth > 0) return false;
    }
    Die();
    return true;
}

void GroundEnemyHealth::ReportDeathOnce() {
    if (deathReported) return;
    // Set before the report goes out, so a call that comes back here during it does nothing.
    deathReported = true;
    ReportDeath();
}

void GroundEnemyHealth::StartAlive() {
    isAlive = true;
    // Overwrites any currentHealth loaded with the fields; startingHealth is the value to set.
    currentHealth = startingHealth;
}

// Takes plain pointers because the kinds differ in collider type; null parts are skipped. With the
// agent off and the body kinematic, neither steering nor physics works against the sinking in
// Update.
void GroundEnemyHealth::SwitchOff(engine::Collider* body, engine::Rigidbody* rigidBody) {
    if (body) body->SetEnabled(false);
    if (nav) nav->SetEnabled(false);
    if (rigidBody) rigidBody->isKinematic = true;
}

// Only logs: Start carries on, so later uses of the part have to test for it themselves.
void GroundEnemyHealth::Require(bool present, const char* part) const {
    if (!present)
        World().Log().Error("{} on '{}': the enemy has no {}; it is hit, dies and is removed without it", Type().Name(),
                            GetGameObject().Path(), part);
}

void GroundEnemyHealth::PlayClip(const std::shared_ptr<const engine::AudioClip>& clip, bool loopOff) {
    if (!audioSource) return;
    audioSource->clip = clip;
    audioSource->Play();
    // With loopOff false the source keeps the loop flag it had; nothing is switched on.
    if (loopOff) audioSource->loop = false;
}

// The body lies for the first time and sinks for the second, both in seconds. The flag has to be
// set between the two waits, since Update moves the body only while it is set.
engine::Routine GroundEnemyHealth::Removal(float lie, float sink) {
    co_await engine::Wait(lie);
    dissapearEnemy = true;
    co_await engine::Wait(sink);
    World().Destroy(GetGameObject());
}

namespace {

// A kind's value indexes its totals in the manager, so readers can count by it.
static_assert(int(EnemyKind::Zombie) == GameManager::kZombie && int(EnemyKind::Wolf) == GameManager::kWolf &&
              int(EnemyKind::Rhino) == GameManager::kRhino && int(EnemyKind::Bull) == GameManager::kBull &&
              int(EnemyKind::Devil) == GameManager::kDevil);

template <class T>
T* Live(const engine::Ref<T>& ref) {
    // The Ref's own test decides, since Get alone can still return a destroyed component.
    return ref ? ref.Get() : nullptr;
}

}  // namespace

// --- EnemyHealth (zombie) --------------------------------------------------------------------

const engine::TypeInfo& EnemyHealth::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<EnemyHealth>("EnemyHealth");
        i.Field("rigidBody", &EnemyHealth::rigidBody).Field("capsuleCollider", &EnemyHealth::capsuleCollider);
        ReflectTail(i);
        i.Field("blood", &EnemyHealth::blood)
            .Field("deathParticles", &EnemyHealth::deathParticles)
            .Field("zombieSprint", &EnemyHealth::zombieSprint)
            .Field("zombieDeath", &EnemyHealth::zombieDeath)
            .Operation("takeHit", &EnemyHealth::takeHit)
            .Operation("takeHit1", &EnemyHealth::takeHit1)
            .Operation("takeHit2", &EnemyHealth::takeHit2)
            .Operation("KillEnemy", &EnemyHealth::KillEnemy)
            .Operation("KillEnemy1", &EnemyHealth::KillEnemy1)
            .Operation("KillEnemy2", &EnemyHealth::KillEnemy2);
        return i;
    }();
    return info;
}

void EnemyHealth::Start() {
    // Registering comes before any part is looked up, so an enemy with missing parts is still
    // counted.
    Register();
    Bind(rigidBody);
    Bind(anim);
    Bind(capsuleCollider);
    Bind(nav);
    Bind(audioSource);
    StartAlive();
    // Blood is searched for among the children; deathParticles is not searched for, just checked
    // below, so it has to come in through its field.
    blood = engine::Ref<engine::ParticleSystem>(GetGameObject().GetComponentInChildren<engine::ParticleSystem>());
    RequireCommon(rigidBody, capsuleCollider, "CapsuleCollider");
    Require(static_cast<bool>(audioSource), "AudioSource");
    Require(static_cast<bool>(blood), "ParticleSystem for blood");
    Require(static_cast<bool>(deathParticles), "deathParticles");
    // Heard only from the first hit on; set up now so each hit just plays it.
    if (audioSource) {
        audioSource->clip = zombieSprint;
        audioSource->loop = true;
    }
}

void EnemyHealth::Register() { GameManager::instance->RegisterEnemy(engine::Ref<EnemyHealth>(this)); }
void EnemyHealth::ReportDeath() { GameManager::instance->KilledEnemy(engine::Ref<EnemyHealth>(this)); }

void EnemyHealth::OnCountedTrigger() {
    if (blood) blood->Play();
}
// On the killing hit, Die puts the death clip on the same source straight after this one.
void EnemyHealth::BeforeDamage() { PlayClip(zombieSprint, false); }
void EnemyHealth::AfterDamage() {
    if (blood) blood->Play();
}

// The three hits differ in damage: 100, 100 and 20. A zombie with 50 health falls to one takeHit
// or takeHit1, or to the third takeHit2.
void EnemyHealth::takeHit() {
    if (Hit(100)) KillEnemy();
}
void EnemyHealth::takeHit1() {
    if (Hit(100)) KillEnemy1();
}
void EnemyHealth::takeHit2() {
    if (Hit(20)) KillEnemy2();
}

void EnemyHealth::Die() {
    // The sprint's loop flag stays on, so the death clip repeats until the body goes.
    PlayClip(zombieDeath, false);
    // The death is not reported yet at this point; Kill does that as soon as Hit has returned
    // true.
    isAlive = false;
    if (deathParticles) deathParticles->Play();
    if (anim) anim->SetTrigger("zombieDie");
}

void EnemyHealth::Kill() {
    ReportDeathOnce();
    SwitchOff(Live(capsuleCollider), Live(rigidBody));
    // One second lying and two sinking, so the zombie is destroyed about three seconds after the
    // kill.
    StartRoutine(Removal(1.0f, 2.0f));
}

void EnemyHealth::KillEnemy() { Kill(); }
void EnemyHealth::KillEnemy1() { Kill(); }
void EnemyHealth::KillEnemy2() { Kill(); }

// --- WolfHealth ------------------------------------------------------------------------------

const engine::TypeInfo& WolfHealth::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectHead<WolfHealth>("WolfHealth");
        i.Field("rigidBody", &WolfHealth::rigidBody).Field("sphereCollider", &WolfHealth::sphereCollider);
        ReflectTail(i);
        i.Field("deadWolf", &WolfHealth::deadWolf)
            .Field("WolfHurt", &WolfHealth::WolfHurt)
            .Operation("takeHit", &WolfHealth::takeHit)
            .Operation("takeHit1", &WolfHealth::takeHit1)
            .Operation("KillEnemy", &WolfHealth::KillEnemy)
            .Operation("KillEnemy1", &WolfHealth::KillEnemy1);
        return i;
    }();
    return info;
}

// The audio source is not bound or checked here; BeforeDamage and Kill bind it just before they
// play a clip.
void WolfHealth::Start() {
    Register();
    Bind(rigidBody);
    Bind(anim);
    Bind(sphereCollider);
    Bind(nav);
    StartAlive();
    RequireCommon(rigidBody, sphereCollider, "SphereCollider");
}

void WolfHealth::Register() { GameManager::instance->RegisterWolf(engine::Ref<WolfHealth>(this)); }
void WolfHealth::ReportDeath() { GameManager::instance->killedWolf(engine::Ref<WolfHealth>(this)); }

void WolfHealth::BeforeDamage() {
    Bind(audioSource);
    // Switches looping off as well, so a loop running on this source ends with the first hurt
    // sound.
    PlayClip(WolfHurt, true);
    if (anim) anim->Play("damage");
}

void WolfHealth::takeHit() {
    if (Hit(100)) KillEnemy();
}
void WolfHealth::takeHit1() {
    if (Hit(20)) KillEnemy1();
}

void WolfHealth::Die() {
    // Reported while isAlive is still true, whereas the zombie and the beasts clear it first and
    // report in their kill step.
    ReportDeathOnce();
    isAlive = false;
    if (anim) anim->SetTrigger("DeadWolf");
}

void WolfHealth::Kill(bool loopOff, float lie) {
    ReportDeathOnce();  // already done on the hit path; a kill bound elsewhere still counts once
    if (sphereCollider) sphereCollider->SetEnabled(false);
    if (nav) nav->SetEnabled(false);
    Bind(audioSource);
    // After a damaging hit BeforeDamage has already switched looping off, so loopOff matters when
    // the kill is called directly.
    PlayClip(deadWolf, loopOff);
    if (rigidBody) rigidBody->isKinematic = true;
    StartRoutine(Removal(lie, 2.0f));
}

// A heavy hit leaves the body lying longer than bullets do.
void WolfHealth::KillEnemy() { Kill(false, 4.0f); }
// Removal adds two seconds of sinking to either time: the body goes after about three seconds here
// and six after KillEnemy.
void WolfHealth::KillEnemy1() { Kill(true, 1.0f); }

// --- The rhino, the bull and the devil ---------------------------------------------------------

template <class T>
engine::TypeInfo BeastHealth::ReflectBeast(const char* name) {
    // T is the concrete kind, while the fields and operations are those of BeastHealth. The kind's
    // own sound field is appended afterwards, in its Reflect.
    engine::TypeInfo i = ReflectHead<T>(name);
    i.Field("rb", &BeastHealth::rb).Field("capsuleCollider", &BeastHealth::capsuleCollider);
    ReflectTail(i);
    i.Operation("takeHit", &BeastHealth::takeHit)
        .Operation("takeHit2", &BeastHealth::takeHit2)
        .Operation("killEnemy", &BeastHealth::killEnemy)
        .Operation("killEnemy2", &BeastHealth::killEnemy2);
    return i;
}

void BeastHealth::Start() {
    Register();
    Bind(rb);
    Bind(anim);
    Bind(capsuleCollider);
    Bind(nav);
    StartAlive();
    RequireCommon(rb, capsuleCollider, "CapsuleCollider");
    // Last, once the parts are bound and the health is set; the devil uses this hook to start its
    // wing sound.
    StartSound();
}

void BeastHealth::BeforeDamage() {
    if (anim) anim->Play("damage");
}

// The numbering runs opposite to the zombie's: here takeHit takes 20 and takeHit2 takes 100. The
// removal is started by the hit and not by Kill, so killEnemy on its own reports the death and
// switches the body off but does not start the sinking.
void BeastHealth::takeHit() {
    if (!Hit(20)) return;
    killEnemy();
    StartRemoval();
}
void BeastHealth::takeHit2() {
    if (!Hit(100)) return;
    killEnemy2();
    StartRemoval();
}

void BeastHealth::Die() {
    isAlive = false;
    // The trigger name, like the lying and sinking times in StartRemoval, comes from the death
    // record, so the beasts can differ without overriding this.
    if (anim) anim->SetTrigger(death.trigger);
}

void BeastHealth::Kill() {
    ReportDeathOnce();
    // With no clip the source is left alone, and whatever it is playing goes on. With one, looping
    // is switched off so that the death sound plays once.
    if (std::shared_ptr<const engine::AudioClip> clip = DeathSound()) {
        Bind(audioSource);
        PlayClip(clip, true);
    }
    SwitchOff(Live(capsuleCollider), Live(rb));
}

// Kept out of Kill, so each hit method has to call it after its kill step.
void BeastHealth::StartRemoval() { StartRoutine(Removal(death.lie, death.sink)); }

void BeastHealth::killEnemy() { Kill(); }
void BeastHealth::killEnemy2() { Kill(); }

const engine::TypeInfo& RhinoHealth::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectBeast<RhinoHealth>("RhinoHealth");
        i.Field("RhinoDeathSound", &RhinoHealth::RhinoDeathSound);
        return i;
    }();
    return info;
}

const engine::TypeInfo& BullHealth::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectBeast<BullHealth>("BullHealth");
        i.Field("bullDeathSound", &BullHealth::bullDeathSound);
        return i;
    }();
    return info;
}

const engine::TypeInfo& DevilHealth::Reflect() {
    static const auto info = [] {
        engine::TypeInfo i = ReflectBeast<DevilHealth>("DevilHealth");
        i.Field("devilWings", &DevilHealth::devilWings);
        return i;
    }();
    return info;
}

// The manager has a separate call for each kind, so these pairs stay in the kinds although the
// rest of a beast's life is shared.
void RhinoHealth::Register() { GameManager::instance->RegisterRhino(engine::Ref<RhinoHealth>(this)); }
void RhinoHealth::ReportDeath() { GameManager::instance->killedRhino(engine::Ref<RhinoHealth>(this)); }
void BullHealth::Register() { GameManager::instance->RegisterBull(engine::Ref<BullHealth>(this)); }
void BullHealth::ReportDeath() { GameManager::instance->killedBull(engine::Ref<BullHealth>(this)); }
void DevilHealth::Register() { GameManager::instance->RegisterDevil(engine::Ref<DevilHealth>(this)); }
void DevilHealth::ReportDeath() { GameManager::instance->killedDevil(engine::Ref<DevilHealth>(this)); }

void DevilHealth::StartSound() {
    // The devil sounds from the start, so its source is bound and checked here, while Kill binds
    // one for the other beasts when there is a death clip. The loop flag is left as it was set on
    // the source.
    Bind(audioSource);
    Require(static_cast<bool>(audioSource), "AudioSource");
    PlayClip(devilWings, false);
}

}  // namespace game
