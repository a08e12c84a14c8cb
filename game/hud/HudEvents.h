#pragma once
// What play tells the HUD: the player's hits on enemies and the hits the player takes.
//
// The rules post here as they run (the weapon hit dispatch, the player's health, the guns that
// fire), after they have done their work; posting reads and changes nothing in play. Each live
// HudEvents of the World receives every post and keeps it until its reader empties the list,
// once a frame; with no HudEvents in the World a post is dropped.
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "game/weapons/WeaponHitDispatch.h"

namespace game {

// One of the player's bullets, pellets, grenades or projectiles hurt an enemy.
struct EnemyHitEvent {
    HitWeapon weapon = HitWeapon::Bullet;
    const char* tag = nullptr;  // the dispatch row's tag: "Target", "Wolf", "Helicopter" ...
    bool kill = false;          // this hit took the enemy from alive to dead
    engine::Vec3 position{0.0f};
};

// The player lost health.
struct PlayerHurtEvent {
    engine::Ref<engine::GameObject> source;  // the attacker or the shooter, to follow; empty when unknown
    engine::Vec3 from{0.0f};                 // where the hit came from when it landed
    int health = 0;                          // the player's health after the hit
};

class HudEvents final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static constexpr std::size_t kMaxEvents = 64;  // per kind and frame; more are dropped
    static constexpr std::size_t kMaxShots = 64;   // gun bullets remembered at once

    static void Post(engine::World& world, const EnemyHitEvent& event);
    static void Post(engine::World& world, const PlayerHurtEvent& event);
    // The player was hurt by `hitter` (an enemy's weapon collider, a bullet): the source is the
    // gun that fired it, else the enemy it belongs to, else its root object.
    static void PostPlayerHurtBy(const engine::GameObject& hitter, int health);
    // A bullet an auto-aiming gun fired: its hits are the gun's, never the player's.
    static void NoteShot(engine::GameObject& bullet, engine::GameObject& shooter);
    // The gun that fired `bullet`, or null when no gun did (or no HudEvents was there to note it).
    static engine::GameObject* ShooterOf(const engine::GameObject& bullet);

    std::span<const EnemyHitEvent> EnemyHits() const { return enemyHits; }
    std::span<const PlayerHurtEvent> PlayerHurts() const { return playerHurts; }
    void Clear();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Shot {
        engine::Ref<engine::GameObject> bullet, shooter;
    };
    std::vector<EnemyHitEvent> enemyHits;
    std::vector<PlayerHurtEvent> playerHurts;
    std::vector<Shot> shots;  // oldest first; spent bullets are dropped as new ones come
};

}  // namespace game
