/*
 * Boils one frame of a running game down to a single 64-bit number. The engine's own hash goes in
 * first, then the healths in object and component order, then the manager's counters and list
 * sizes, all through one hasher. The values carry no labels, so two runs compare equal frame by
 * frame only if both are built with the same additions in the same order.
 */
#include "game/autoplay/GameStateHash.h"

#include "engine/core/GameObject.h"
#include "engine/core/StateHash.h"
#include "engine/core/World.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerHealth.h"

namespace game {

std::uint64_t GameStateHash(engine::World& world) {
    engine::StateHasher hasher;
    engine::HashWorld(world, hasher);
    for (const auto& object : world.Objects()) {
        // An object marked destroyed can still be in the list; its healths no longer count.
        if (object->IsDestroyed()) continue;
        for (const auto& component : object->Components()) {
            if (const auto* player = dynamic_cast<const PlayerHealth*>(component.get())) {
                hasher.Add(player->currentHealth);
            } else if (const auto* enemy = dynamic_cast<const GroundEnemyHealth*>(component.get())) {
                // The cast to the shared base catches the zombie, wolf, rhino, bull and devil in
                // one branch.
                hasher.Add(enemy->currentHealth);
                hasher.Add(enemy->isAlive);
            } else if (const auto* heli = dynamic_cast<const HeliHealth*>(component.get())) {
                hasher.Add(heli->currentHealth);
                hasher.Add(heli->isAlive);
            }
        }
    }
    // A destroyed manager stays readable until the next one wakes; its counts belong to the state.
    if (const GameManager* manager = GameManager::instance.Get()) {
        hasher.Add(manager->Level);
        hasher.Add(manager->gameOver);
        hasher.Add(manager->currentSpawnTime);
        for (int kind = 0; kind < GameManager::kKinds; ++kind) {
            hasher.Add(manager->registeredTotal[kind]);
            hasher.Add(manager->killedTotal[kind]);
        }
        // Killed lists are sized here for two kinds; the others' deaths are counted through
        // killedTotal above. The cast keeps the hashed width the same whatever size_t is.
        for (std::size_t size : {manager->enemies.size(), manager->killedEnemies.size(), manager->wolfs.size(),
                                 manager->killedWolfs.size(), manager->devils.size(), manager->bulls.size(),
                                 manager->rhinos.size(), manager->helicopters.size(), manager->turrets.size()})
            hasher.Add(static_cast<std::uint64_t>(size));
    }
    return hasher.Value();
}

}  // namespace game
