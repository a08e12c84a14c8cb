// One director pass of either wave schedule; see DirectorSchedule for what differs.
#include <fmt/format.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/flow/GameManager.h"
#include "game/flow/WaveDirector.h"

namespace game {
namespace {

constexpr float kPickUpShownSeconds = 7.0f;
constexpr float kWaveEndSeconds = 7.0f;
constexpr float kDevilDelaySeconds = 2.0f;
constexpr float kClosingSeconds = 2.0f;
constexpr int kShownPickUps = 12;  // only the first 12 entries of Weapons are ever shown

template <class List>
int Count(const List& list) {
    return static_cast<int>(list.size());
}

// A spawn point in [0, n - 1): the last point is never used; with one point, that one. A point
// whose object has gone since the scene loaded is passed over (one warning per run): the draw
// then goes over the live points of that range, or every live point when none is left there;
// with no live point at all nothing is placed this pass. While every point of the range is
// alive the draw is the rule's own, so runs and replays are unchanged.
engine::Ref<engine::GameObject> SpawnPoint(engine::World& world,
                                           const std::vector<engine::Ref<engine::GameObject>>& points,
                                           const char* field) {
    const int n = Count(points);
    const int reach = std::max(n - 1, 1);
    std::vector<int> live;
    for (int i = 0; i < std::min(reach, n); ++i)
        if (points[static_cast<std::size_t>(i)]) live.push_back(i);
    if (n > 0 && Count(live) == reach) return points[static_cast<std::size_t>(world.Random().Range(0, n - 1))];

    const auto gone = std::count_if(points.begin(), points.end(), [](const auto& p) { return !p; });
    world.Log().WarningOnce(
        fmt::format("GameManager.{} gone", field),
        fmt::format("GameManager.{}: {} of its {} spawn points are gone; placing at the live ones", field, gone, n));
    if (live.empty())
        for (int i = 0; i < n; ++i)
            if (points[static_cast<std::size_t>(i)]) live.push_back(i);
    if (live.empty()) return {};
    return points[static_cast<std::size_t>(live[static_cast<std::size_t>(world.Random().Range(0, Count(live)))])];
}

}  // namespace

engine::Routine GameManager::DirectorPass(const DirectorSchedule& schedule) {
    engine::World& world = World();
    int& zombiesPerLevel = schedule.zombiesInLevel2 ? currentLevel2 : currentLevel;

    // 1. The spawn clock; a pass that finds it at or under the threshold only waits.
    if (engine::TimeExceeds(currentSpawnTime, generatedSpawnTime)) {
        currentSpawnTime = 0.0;

        // 2. A weapon pick-up, shown for a while when none has registered at its level.
        if (spawnWeapons.empty() && GunLevel == Level) {
            randomWeapon = world.Random().Range(0, kShownPickUps);
            PlayOnAudio(WeaponsSpawnClip, true);
            if (randomWeapon >= Count(Weapons)) {
                // Fewer than 12 pick-ups in the scene: nothing to show for this draw.
                world.Log().WarningOnce("GameManager.Weapons", fmt::format("GameManager.Weapons has {} entries; "
                                                                           "12 are expected",
                                                                           Count(Weapons)));
            } else {
                engine::Ref<engine::GameObject> shown = Weapons[static_cast<std::size_t>(randomWeapon)];
                shown->SetActive(true);
                co_await engine::Wait(kPickUpShownSeconds);
                shown->SetActive(false);
            }
        }

        // 3. A zombie (in Map2 only while wolves are below the level's count as well).
        if (Count(enemies) < zombiesPerLevel && (!schedule.wolves || Count(wolfs) < currentLevel))
            if (auto at = SpawnPoint(world, spawnpoints, "spawnpoints")) Create(zombie, at);

        // 4. A wolf.
        if (schedule.wolves && Level == wolfLevel && Count(wolfs) < wolfLevel)
            if (auto at = SpawnPoint(world, wolfSpawnPoints, "wolfSpawnPoints")) Create(wolf, at);

        // 5. The wave ends when every member is reported dead and no boss is registered.
        const bool waveOver = Count(killedEnemies) == zombiesPerLevel &&
                              (!schedule.wolves || Count(killedWolfs) == wolfLevel) && devils.empty() &&
                              bulls.empty() && helicopters.empty() && (!schedule.rhino || rhinos.empty());
        if (waveOver) {
            enemies.clear();
            killedEnemies.clear();
            if (schedule.wolves) {
                wolfs.clear();
                killedWolfs.clear();
            }
            co_await engine::Wait(kWaveEndSeconds);

            // 6. Level-up.
            zombiesPerLevel += schedule.zombieStep;
            Level += 1;
            PlayOnAudio(LevelUp, false);
            LevelText->text = fmt::format("Level{}", Level);
            if (schedule.wolves) wolfLevel += 1;
            if (Count(spawnWeapons) == 1) {
                spawnWeapons.clear();
                destroyedWeapons.clear();
                GunLevel += 6;
            }
        }

        // 7. The helicopter.
        if (Level == heliLevel && helicopters.empty()) Create(Helicopter, HeliSpawnPoint);
        if (Count(killedHelicopters) == 1) {
            helicopters.clear();
            killedHelicopters.clear();
            heliLevel = world.Random().Range(schedule.heliLevelMin, schedule.heliLevelMax);
        }

        // 8. The turret, once per manager.
        if (Level == 9 && turrets.empty()) Create(turret, turretSpawnPoint);

        // 9. The devil, announced and placed after a short delay.
        if (Level == devilLevel && devils.empty()) {
            DevilSpawnLocation = devilSpawnPoint;
            co_await engine::Wait(kDevilDelaySeconds);
            PlayOnAudio(devilSpawn, false);
            Create(devil, DevilSpawnLocation);
            DevilSpawnLocation = nullptr;
        }
        if (Count(killedDevils) == 1) {
            devils.clear();
            killedDevils.clear();
            devilLevel = world.Random().Range(10, 30);
        }

        // 10. The rhino.
        if (schedule.rhino) {
            if (Level == rhinoLevel && rhinos.empty()) Create(rhino, RhinoSpawnPoint);
            if (Count(killedRhinos) == 1) {
                rhinos.clear();
                killedRhinos.clear();
                rhinoLevel = world.Random().Range(20, 40);
            }
        }

        // 11. The bull.
        if (Level == bullLevel && bulls.empty()) Create(bull, bullSpawnPoint);
        if (Count(killedBulls) == 1) {
            bulls.clear();
            killedBulls.clear();
            bullLevel = world.Random().Range(10, 30);
        }
    }

    // 12. A fresh run as this run's last act, so exactly one is alive at a time.
    co_await engine::Wait(kClosingSeconds);
    StartRoutine(schedule.restartsAsMap2 ? spawn() : spawn2());
}

}  // namespace game
