/*
 * Builds a small headless world in which one enemy at a time can be hit, stepped and inspected.
 * Arena fills the static manager slot, places a player and builds a navigation mesh; Spawn then
 * assembles an enemy and hands back an Enemy with direct pointers to its parts. The behaviours
 * start on the next world step, so a test spawns, adjusts fields, steps, and only then acts.
 * Results are read from the manager's lists, the audio event log and the message log, which gather
 * over the life of the Arena.
 */
#pragma once
// A bare arena for the ground enemies: a manager that runs no waves, a player, and enemies built
// in code with every component their behaviours look for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphics.h"
#include "game/enemies/EnemyAttack.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/EnemyMove.h"
#include "game/flow/GameManager.h"
#include "support/TestWorld.h"

namespace enemies {

// Selects what Spawn builds and which manager lists are counted. It is not the index into the
// manager's registeredTotal; the tests take that from the health component's own Kind().
enum class Kind { Zombie, Wolf, Rhino, Bull, Devil };

inline const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Zombie: return "Zombie";
        case Kind::Wolf: return "Wolf";
        case Kind::Rhino: return "Rhino";
        case Kind::Bull: return "Bull";
        case Kind::Devil: return "Devil";
    }
    return "?";
}

// Handles to one spawned enemy. The object reference turns false once the body is removed, but the
// raw pointers do not, so pointers to the body's components must not be followed after that.
// State, Y and Call need a living object for the same reason.
struct Enemy {
    engine::Ref<engine::GameObject> object;
    game::GroundEnemyHealth* health = nullptr;
    engine::Animator* anim = nullptr;
    engine::NavMeshAgent* nav = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::Collider* bodyCollider = nullptr;
    engine::Collider* weapon = nullptr;  // one weapon collider on a child, tagged "Weapon"
    engine::AudioSource* audio = nullptr;
    engine::Slider* slider = nullptr;

    // Runs an operation by its name, the way data binds it, and returns whether that worked. The
    // kinds spell their operations differently, so tests assert on the result to catch a wrong
    // name.
    bool Call(const std::string& operation) const { return engine::CallOperation(*object, operation); }
    std::string State() const { return anim->GetCurrentStateName(); }
    float Y() const { return object->GetTransform().Position().y; }
};

// The name matters more than the sound, since Plays finds a clip in the event log by comparing
// names.
inline std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) {
    return engine::AudioClip::FromSamples(name, std::vector<float>(100, 0.1f), 1000, 1);  // 0.1 s
}

// Keep only one Arena alive at a time: each constructor overwrites the static manager instance,
// and each destructor empties it. The destructor body runs before the world member is destroyed,
// so the slot is cleared while the manager still exists.
class Arena {
public:
    // The folder is joined by literal concatenation, so HORDE_TEST_FIXTURES has to expand to a
    // string literal.
    test::HeadlessWorld world{test::Options(HORDE_TEST_FIXTURES "/enemies")};
    game::GameManager* manager = nullptr;
    engine::GameObject* player = nullptr;

    Arena() {
        // Switched off, so it starts no wave director: the tests drive its flag and read its lists.
        engine::GameObject& m = world.CreateObject("Manager");
        // Comes before AddComponent, so the manager is never on an active object, not even for a
        // moment.
        m.SetActive(false);
        manager = &m.AddComponent<game::GameManager>();
        game::GameManager::instance = engine::Ref<game::GameManager>(manager);
        player = &world.CreateObject("Player");
        player->SetTag("Player");
        // Twenty units from the default spawn point, far beyond the reach of 3 that the attack
        // tests measure, so an enemy does not begin by striking.
        player->GetTransform().SetPosition({0, 0, 20});
        manager->player = engine::Ref<engine::GameObject>(player);
        // Open flat ground, so agents stand on a mesh.
        const engine::Vec3 floor[] = {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}};
        // Two triangles that share the diagonal from corner 0 to corner 2 cover the 80 by 80
        // square.
        const int triangles[] = {0, 1, 2, 0, 2, 3};
        std::string error;
        // A fatal ASSERT cannot be used in a constructor, so a failed build is recorded and the
        // test carries on.
        EXPECT_TRUE(world.Navigation().Build(floor, triangles, {}, &error)) << error;
    }
    ~Arena() { game::GameManager::instance.Reset(); }

    // Builds the kind's enemy; it starts in the next frame.
    Enemy Spawn(Kind kind, engine::Vec3 position = {0, 0, 0}) {
        Enemy e;
        engine::GameObject& o = world.CreateObject(NameOf(kind));
        o.GetTransform().SetPosition(position);
        e.object = engine::Ref<engine::GameObject>(&o);
        e.body = &o.AddComponent<engine::Rigidbody>();
        // Without gravity a change in height comes from the enemy's own code, which lets the death
        // tests compare Y before and during the sinking.
        e.body->useGravity = false;
        // Body and weapon differ in shape for every kind: sphere and box for the wolf, capsule and
        // sphere for the bull, capsule and box for the rest.
        if (kind == Kind::Wolf) e.bodyCollider = &o.AddComponent<engine::SphereCollider>();
        else e.bodyCollider = &o.AddComponent<engine::CapsuleCollider>();
        e.nav = &o.AddComponent<engine::NavMeshAgent>();
        e.audio = &o.AddComponent<engine::AudioSource>();
        // Keeps the source from sounding by itself, so the plays a test counts were started by a
        // behaviour.
        e.audio->playOnAwake = false;
        e.anim = &o.AddComponent<engine::Animator>();
        e.anim->controller = world.Assets().Find<engine::AnimatorController>("GroundEnemy");

        engine::GameObject& arm = world.CreateObject("Arm", &o);
        // Differs from the "PlayerWeapon" tag that the health components count, so an enemy's own
        // arm does not hurt it.
        arm.SetTag("Weapon");
        if (kind == Kind::Bull) e.weapon = &arm.AddComponent<engine::SphereCollider>();
        else e.weapon = &arm.AddComponent<engine::BoxCollider>();
        e.weapon->isTrigger = true;
        // Starts off, as between blows; BeginAttack switches it on and EndAttack off again.
        e.weapon->SetEnabled(false);

        // Has no parent, so the slider is not removed along with the enemy's body.
        engine::GameObject& bar = world.CreateObject(std::string(NameOf(kind)) + "Bar");
        e.slider = &bar.AddComponent<engine::Slider>();
        // Wide enough that the slider does not clamp the health it is given: a blow of 100 on a
        // zombie with 20 left must read -80, and one test starts a wolf at 1000.
        e.slider->SetMinValue(-1000);
        e.slider->SetMaxValue(1000);

        // Clips and references are set after AddComponent yet still before the first frame, which
        // is when the behaviours start and look for them.
        switch (kind) {
            case Kind::Zombie: {
                auto& h = o.AddComponent<game::EnemyHealth>();
                o.AddComponent<engine::ParticleSystem>().playOnAwake = false;
                engine::GameObject& burst = world.CreateObject("DeathBurst", &o);
                auto& death = burst.AddComponent<engine::ParticleSystem>();
                death.playOnAwake = false;
                h.deathParticles = engine::Ref<engine::ParticleSystem>(&death);
                h.zombieSprint = Clip("zombieSprint");
                h.zombieDeath = Clip("zombieDeath");
                e.health = &h;
                o.AddComponent<game::EnemyAttack>();
                o.AddComponent<game::EnemyMove>();
                break;
            }
            case Kind::Wolf: {
                auto& h = o.AddComponent<game::WolfHealth>();
                h.deadWolf = Clip("deadWolf");
                h.WolfHurt = Clip("WolfHurt");
                e.health = &h;
                o.AddComponent<game::WolfAttack>();
                o.AddComponent<game::WolfMove>().wolfSound = Clip("wolfSound");
                break;
            }
            case Kind::Rhino: {
                auto& h = o.AddComponent<game::RhinoHealth>();
                h.RhinoDeathSound = Clip("RhinoDeathSound");
                e.health = &h;
                o.AddComponent<game::RhinoAttack>().Rhinoattack = Clip("Rhinoattack");
                o.AddComponent<game::RhinoMove>().RhinoSound = Clip("RhinoSound");
                break;
            }
            case Kind::Bull: {
                auto& h = o.AddComponent<game::BullHealth>();
                h.bullDeathSound = Clip("bullDeathSound");
                e.health = &h;
                // The bull's snort is the source's own clip, whereas the other clips given here
                // are fields of the behaviours.
                e.audio->clip = Clip("bullSnort");
                o.AddComponent<game::BullAttack>();
                o.AddComponent<game::BullMove>();
                break;
            }
            case Kind::Devil: {
                auto& h = o.AddComponent<game::DevilHealth>();
                h.devilWings = Clip("devilWings");
                e.health = &h;
                o.AddComponent<game::DevilAttack>();
                o.AddComponent<game::devilMove>();
                break;
            }
        }
        e.health->healthSlider = engine::Ref<engine::Slider>(e.slider);
        return e;
    }

    // A collider of the player's weapons, far from everything so physics never reports it.
    engine::Collider& PlayerWeapon(const std::string& tag = "PlayerWeapon") {
        engine::GameObject& o = world.CreateObject("Blade");
        o.SetTag(tag);
        o.GetTransform().SetPosition({500, 0, 500});
        return o.AddComponent<engine::BoxCollider>();
    }

    // Started and registered; and the registry's counts for the kind.
    std::size_t Registered(Kind kind) const {
        switch (kind) {
            case Kind::Zombie: return manager->enemies.size();
            case Kind::Wolf: return manager->wolfs.size();
            case Kind::Rhino: return manager->rhinos.size();
            case Kind::Bull: return manager->bulls.size();
            case Kind::Devil: return manager->devils.size();
        }
        return 0;
    }
    std::size_t Killed(Kind kind) const {
        switch (kind) {
            case Kind::Zombie: return manager->killedEnemies.size();
            case Kind::Wolf: return manager->killedWolfs.size();
            case Kind::Rhino: return manager->killedRhinos.size();
            case Kind::Bull: return manager->killedBulls.size();
            case Kind::Devil: return manager->killedDevils.size();
        }
        return 0;
    }

    // Main-clip plays of `clip` in the audio event log.
    int Plays(const std::string& clip) const {
        // The cast is needed because the log is reached through a non-const Audio(); nothing is
        // changed. Each comparison adds 0 or 1.
        int n = 0;
        for (const auto& ev : const_cast<test::HeadlessWorld&>(world).Audio().Events())
            n += ev.kind == engine::NullAudioOutput::Kind::Play && ev.clip == clip;
        return n;
    }
    int AllPlays() {  // by the sources: the soundtrack's beds are the World's own
        int n = 0;
        for (const auto& ev : world.Audio().Events())
            n += ev.kind == engine::NullAudioOutput::Kind::Play && ev.source != engine::AudioSystem::kOwnVoices;
        return n;
    }
    // Counts errors only, so a warning does not fail a test that expects zero.
    int Errors() {
        int n = 0;
        for (const engine::LogEntry& entry : world.Log().Entries()) n += entry.level == engine::LogLevel::Error;
        return n;
    }
    // The newest entry of whatever level, or an empty string for an empty log; meant as a hint in
    // failure messages.
    std::string LastLog() {
        const auto& entries = world.Log().Entries();
        return entries.empty() ? std::string() : entries.back().text;
    }
};

}  // namespace enemies
