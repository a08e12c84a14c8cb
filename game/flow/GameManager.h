#pragma once
// The one coordinator of play in an arena: levels, the enemy registry, the spawn clock,
// game over, and the pause / continue / restart / quit controls.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class AudioClip;
class AudioSource;
class Template;
class Text;
}  // namespace engine

namespace game {

class EnemyHealth;
class WolfHealth;
class RhinoHealth;
class BullHealth;
class DevilHealth;
class HeliHealth;
class Turret2;
class PlayerPickUp;
struct DirectorSchedule;

class GameManager final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    // The manager in charge; a destroyed one stays readable here until the next one wakes.
    static engine::Ref<GameManager> instance;

    // Supplied by the scene.
    engine::Ref<engine::GameObject> PauseMenu;      // the game-over panel
    engine::Ref<engine::GameObject> MainMenuPause;  // the pause panel
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::Text> LevelText;
    std::vector<engine::Ref<engine::GameObject>> spawnpoints;
    std::vector<engine::Ref<engine::GameObject>> wolfSpawnPoints;
    std::vector<engine::Ref<engine::GameObject>> Weapons;  // pick-ups; entries 0 to 11 are shown
    std::shared_ptr<const engine::Template> zombie, wolf, devil, bull, rhino, Helicopter, turret;
    engine::Ref<engine::GameObject> devilSpawnPoint, bullSpawnPoint, RhinoSpawnPoint, HeliSpawnPoint, turretSpawnPoint;
    std::shared_ptr<const engine::AudioClip> LevelUp, devilSpawn, WeaponsSpawnClip, GetHurt;

    // Owned by the manager.
    engine::Ref<engine::AudioSource> audio;
    bool gameOver = false;
    int Level = 1;
    int currentLevel = 1;   // zombies (and wolves) per level in the Map2 schedule
    int currentLevel2 = 2;  // zombies per level in the Map1 schedule
    int wolfLevel = 1;
    int devilLevel = 5;
    int bullLevel = 9;
    int heliLevel = 14;
    int rhinoLevel = 20;
    int GunLevel = 6;
    float generatedSpawnTime = 3.0f;  // seconds
    double currentSpawnTime = 0.0;    // seconds of game time since the director last reset it (summed in double)

    // The registry: members that started, and deaths reported since the lists were emptied.
    std::vector<engine::Ref<EnemyHealth>> enemies, killedEnemies;
    std::vector<engine::Ref<WolfHealth>> wolfs, killedWolfs;
    std::vector<engine::Ref<RhinoHealth>> rhinos, killedRhinos;
    std::vector<engine::Ref<BullHealth>> bulls, killedBulls;
    std::vector<engine::Ref<DevilHealth>> devils, killedDevils;
    std::vector<engine::Ref<HeliHealth>> helicopters, killedHelicopters;
    std::vector<engine::Ref<Turret2>> turrets;
    std::vector<engine::Ref<PlayerPickUp>> spawnWeapons, destroyedWeapons;

    // Running totals for run summaries; the lists above are emptied by the wave directors.
    enum Kind { kZombie, kWolf, kRhino, kBull, kDevil, kHelicopter, kKinds };
    static const char* KindName(int kind);
    int registeredTotal[kKinds] = {};
    int killedTotal[kKinds] = {};

    bool GameOver() const { return gameOver; }
    // Still the player after this manager is destroyed: enemies left running by a restart that
    // loads nothing start after it and take the player from here.
    engine::Ref<engine::GameObject> Player() const { return IsDestroyed() ? playerAtEnd : player; }

    void RegisterEnemy(engine::Ref<EnemyHealth> enemy) { Add(enemies, std::move(enemy), registeredTotal[kZombie]); }
    void KilledEnemy(engine::Ref<EnemyHealth> enemy) { Add(killedEnemies, std::move(enemy), killedTotal[kZombie]); }
    void RegisterWolf(engine::Ref<WolfHealth> enemyWolf) { Add(wolfs, std::move(enemyWolf), registeredTotal[kWolf]); }
    void killedWolf(engine::Ref<WolfHealth> enemyWolf) { Add(killedWolfs, std::move(enemyWolf), killedTotal[kWolf]); }
    void RegisterRhino(engine::Ref<RhinoHealth> enemyRhino) {
        Add(rhinos, std::move(enemyRhino), registeredTotal[kRhino]);
    }
    void killedRhino(engine::Ref<RhinoHealth> enemyRhino) {
        Add(killedRhinos, std::move(enemyRhino), killedTotal[kRhino]);
    }
    void RegisterBull(engine::Ref<BullHealth> enemyBull) { Add(bulls, std::move(enemyBull), registeredTotal[kBull]); }
    void killedBull(engine::Ref<BullHealth> enemyBull) { Add(killedBulls, std::move(enemyBull), killedTotal[kBull]); }
    void RegisterDevil(engine::Ref<DevilHealth> enemyDevil) {
        Add(devils, std::move(enemyDevil), registeredTotal[kDevil]);
    }
    void killedDevil(engine::Ref<DevilHealth> enemyDevil) {
        Add(killedDevils, std::move(enemyDevil), killedTotal[kDevil]);
    }
    void RegisterHelicopter(engine::Ref<HeliHealth> enemyHeli) {
        Add(helicopters, std::move(enemyHeli), registeredTotal[kHelicopter]);
    }
    void killedHeli(engine::Ref<HeliHealth> enemyHeli) {
        Add(killedHelicopters, std::move(enemyHeli), killedTotal[kHelicopter]);
    }
    void RegisterTurret(engine::Ref<Turret2> playerTurret) { turrets.push_back(std::move(playerTurret)); }
    void RegisterWeapon(engine::Ref<PlayerPickUp> spawnweapon) { spawnWeapons.push_back(std::move(spawnweapon)); }
    void DestroyWeapons(engine::Ref<PlayerPickUp> spawnweapon) { destroyedWeapons.push_back(std::move(spawnweapon)); }

    void PlayerHit(int currentHP);

    // Keeps this run's level as the arena's best when it beats it (World().Progress()); called
    // wherever a run ends: game over, quit to the menu, restart.
    void RecordBestLevel();
    // The window lost focus: a running arena pauses, as its pause button does.
    static void PauseOnFocusLoss(engine::World& world);

    // Controls, bound to buttons.
    void Pause();
    void Continue();
    void Restart();
    void Restart2();
    void Quit();

    // The wave directors: the Map2 schedule and the Map1 one (any other scene).
    engine::Routine spawn();
    engine::Routine spawn2();
    static bool RunsMap2Schedule(const std::string& scene);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // False once this manager's object is destroyed, with one warning per run that `skipped`
    // (what needs the object) no longer happens. Its data stays in use either way.
    bool OnStage(const char* skipped);
    // Appends to one registry list and counts it in the kind's running total.
    template <class T>
    static void Add(std::vector<engine::Ref<T>>& list, engine::Ref<T> member, int& total) {
        list.push_back(std::move(member));
        ++total;
    }
    static void CheckSpawnPoints(const GameManager& manager, const std::string& scene);
    engine::Routine DirectorPass(const DirectorSchedule& schedule);
    void RestartIn(const std::string& scene);
    engine::Ref<engine::GameObject> Create(const std::shared_ptr<const engine::Template>& templ,
                                           const engine::Ref<engine::GameObject>& at);
    void PlayOnAudio(const std::shared_ptr<const engine::AudioClip>& clip, bool loopOff);
    int randomWeapon = 0;                                // the pick-up shown in this pass
    std::string arena;                                   // the scene this manager started in
    engine::Ref<engine::GameObject> DevilSpawnLocation;  // kept across the wait before the devil
    engine::Ref<engine::GameObject> playerAtEnd;         // `player`, kept when destruction empties the scene fields
};

}  // namespace game
