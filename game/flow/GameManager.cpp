/*
 * Runs one arena from its first level to game over: Start picks a wave schedule by scene name and
 * launches its routine, Update feeds the clock that routine reads, and the enemy lists filled
 * through the registration methods tell it when a wave is over. The manager outlives scene loads,
 * so the restarts and Quit destroy it explicitly, and instance accepts a new manager once the old
 * one is gone. Game over, pause and focus loss meet in two shared states, gameOver and the world's
 * time scale.
 */
#include "game/flow/GameManager.h"

#include <fmt/format.h>

#include "engine/assets/SceneManager.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/platform/Progress.h"
#include "engine/ui/Graphics.h"
#include "game/flow/WaveDirector.h"

namespace game {

engine::Ref<GameManager> GameManager::instance;

const char* GameManager::KindName(int kind) {
    // The names follow the order of Kind, so both change together; an index outside 0 to 5, such
    // as kKinds itself, gives "?".
    static const char* const kNames[kKinds] = {"zombie", "wolf", "rhino", "bull", "devil", "helicopter"};
    return kind >= 0 && kind < kKinds ? kNames[kind] : "?";
}

const engine::TypeInfo& GameManager::Reflect() {
    // Built once, on the first call. Levels, counters and registry lists are left out, so
    // generatedSpawnTime is the one number a scene can set.
    static const auto info = engine::TypeInfo::For<GameManager>("GameManager")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("PauseMenu", &GameManager::PauseMenu)
                                 .Field("MainMenuPause", &GameManager::MainMenuPause)
                                 .Field("player", &GameManager::player)
                                 .Field("LevelText", &GameManager::LevelText)
                                 .Field("spawnpoints", &GameManager::spawnpoints)
                                 .Field("wolfSpawnPoints", &GameManager::wolfSpawnPoints)
                                 .Field("Weapons", &GameManager::Weapons)
                                 .Field("zombie", &GameManager::zombie)
                                 .Field("wolf", &GameManager::wolf)
                                 .Field("devil", &GameManager::devil)
                                 .Field("bull", &GameManager::bull)
                                 .Field("rhino", &GameManager::rhino)
                                 .Field("Helicopter", &GameManager::Helicopter)
                                 .Field("turret", &GameManager::turret)
                                 .Field("devilSpawnPoint", &GameManager::devilSpawnPoint)
                                 .Field("bullSpawnPoint", &GameManager::bullSpawnPoint)
                                 .Field("RhinoSpawnPoint", &GameManager::RhinoSpawnPoint)
                                 .Field("HeliSpawnPoint", &GameManager::HeliSpawnPoint)
                                 .Field("turretSpawnPoint", &GameManager::turretSpawnPoint)
                                 .Field("LevelUp", &GameManager::LevelUp)
                                 .Field("devilSpawn", &GameManager::devilSpawn)
                                 .Field("WeaponsSpawnClip", &GameManager::WeaponsSpawnClip)
                                 .Field("GetHurt", &GameManager::GetHurt)
                                 .Field("generatedSpawnTime", &GameManager::generatedSpawnTime)
                                 .Operation("Pause", &GameManager::Pause)
                                 .Operation("Continue", &GameManager::Continue)
                                 .Operation("Restart", &GameManager::Restart)
                                 .Operation("Restart2", &GameManager::Restart2)
                                 .Operation("Quit", &GameManager::Quit)
                                 .Operation("PlayerHit", &GameManager::PlayerHit)
                                 .Check(&GameManager::CheckSpawnPoints);
    return info;
}

bool GameManager::RunsMap2Schedule(const std::string& scene) { return scene == "Map2"; }

// A director that draws from a list with no spawn point in it would stop at its first spawn, and
// its restart chain with it, so a scene file with such a manager is refused when it loads.
void GameManager::CheckSpawnPoints(const GameManager& manager, const std::string& scene) {
    // One live point is enough: {null, null, point} passes, while {} and {null} are refused with
    // different wording.
    const auto check = [&](const std::vector<engine::Ref<engine::GameObject>>& points, const char* field,
                           const char* kind) {
        for (const auto& p : points)
            if (p) return;
        throw engine::InvalidField(field,
                                   fmt::format("{}: the wave director of scene '{}' places {} at these spawn points",
                                               points.empty() ? "is empty" : "holds only null", scene, kind));
    };
    check(manager.spawnpoints, "spawnpoints", "zombies");
    if (RunsMap2Schedule(scene)) check(manager.wolfSpawnPoints, "wolfSpawnPoints", "wolves");
}

void GameManager::Awake() {
    if (!instance) instance = engine::Ref<GameManager>(this);  // empty, or its manager destroyed
    else if (instance.Get() != this) World().Destroy(GetGameObject());
    World().DontDestroyOnLoad(GetGameObject());
}

void GameManager::Start() {
    // With the schedules' steps, level n needs n zombies in Map2 (1, plus 1 each level) and 2n
    // elsewhere (2, plus 2): at level 3 that is 3 and 6.
    currentLevel = 1;
    currentLevel2 = 2;
    devilLevel = 5;
    bullLevel = 9;
    heliLevel = 14;
    wolfLevel = 1;
    rhinoLevel = 20;
    GunLevel = 6;
    PauseMenu->SetActive(false);
    // Kept for the whole run, because RecordBestLevel files the level under the scene the manager
    // started in, not the one active when the run ends.
    arena = World().Scenes().ActiveSceneName();
    if (RunsMap2Schedule(arena)) StartRoutine(spawn());
    else StartRoutine(spawn2());
    audio = GetGameObject().GetComponent<engine::AudioSource>();
    Level = 1;
}

void GameManager::Update() {
    // The director resets this clock when it acts and otherwise looks at it about every 2 seconds.
    // With the default threshold of 3 it finds 2 and waits, then 4 and acts, so a pass without
    // longer waits comes round about every 4 seconds rather than 3.
    currentSpawnTime += World().Time().deltaTime;
    // The crowd spends its care where the player can see it.
    if (player) World().Navigation().SetFocus(player->GetTransform().Position());
}

void GameManager::OnDestroy() { playerAtEnd = player; }

bool GameManager::OnStage(const char* skipped) {
    if (!IsDestroyed()) return true;
    World().Log().WarningOnce("GameManager destroyed",
                              fmt::format("the GameManager in charge was destroyed and no arena brought a new one "
                                          "(a restart that loads nothing): {} are skipped",
                                          skipped));
    return false;
}

void GameManager::PlayerHit(int currentHP) {
    // Without its object only the flag is kept up to date; the panel, the sound and the best level
    // are left alone.
    if (!OnStage("the hurt sound and the game-over panel")) {
        gameOver = currentHP <= 0;
        return;
    }
    if (currentHP <= 0) {
        // Only the first fatal hit records; later ones find gameOver set. A hit that leaves health
        // above 0 clears the flag again below.
        if (!gameOver) RecordBestLevel();
        gameOver = true;
        PauseMenu->SetActive(true);
        return;
    }
    audio = GetGameObject().GetComponent<engine::AudioSource>();
    audio->clip = GetHurt;
    audio->Play();
    audio->loop = false;
    gameOver = false;
}

void GameManager::RecordBestLevel() {
    // arena is empty until Start has run, so a manager destroyed before that records nothing.
    if (!arena.empty()) World().Progress().RecordLevel(arena, Level);
}

void GameManager::PauseOnFocusLoss(engine::World& world) {
    const engine::Ref<GameManager>& manager = instance;
    // instance is static, not tied to one world, so a manager of another world is left alone, as
    // is one whose destruction is already requested.
    if (!manager || &manager->World() != &world || manager->GetGameObject().IsDestroyRequested()) return;
    // Stopped already: paused, over, or held at 0 by a firearm's speed keys.
    if (manager->gameOver || world.Time().timeScale <= 0.0f) return;
    manager->Pause();
}

void GameManager::Pause() {
    MainMenuPause->SetActive(true);
    World().Time().timeScale = 0.0f;
}

void GameManager::Continue() {
    MainMenuPause->SetActive(false);
    World().Time().timeScale = 1.0f;
}

void GameManager::RestartIn(const std::string& scene) {
    RecordBestLevel();
    // Only the active scene is reloaded: Restart outside Map2 loads nothing, yet the manager still
    // goes.
    if (World().Scenes().ActiveSceneName() == scene) World().Scenes().LoadScene(scene);
    World().Destroy(GetGameObject());
    PauseMenu->SetActive(false);
}

void GameManager::Restart() { RestartIn("Map2"); }
void GameManager::Restart2() { RestartIn("Map1"); }

void GameManager::Quit() {
    RecordBestLevel();
    World().Scenes().LoadScene("Menu");
    World().Destroy(GetGameObject());
    // Undoes the 0 left by Pause, since the time scale belongs to the world and not to the manager
    // being destroyed.
    World().Time().timeScale = 1.0f;
}

// DirectorPass is a coroutine that holds its schedule by reference across its waits, so the
// argument must outlive it; the two constants have static storage, while a temporary would dangle.
engine::Routine GameManager::spawn() { return DirectorPass(kMap2Schedule); }
engine::Routine GameManager::spawn2() { return DirectorPass(kMap1Schedule); }

void GameManager::PlayOnAudio(const std::shared_ptr<const engine::AudioClip>& clip, bool loopOff) {
    audio->clip = clip;
    audio->Play();
    // False for loopOff leaves the flag as it is rather than turning looping on.
    if (loopOff) audio->loop = false;
}

engine::Ref<engine::GameObject> GameManager::Create(const std::shared_ptr<const engine::Template>& templ,
                                                    const engine::Ref<engine::GameObject>& at) {
    // A null template throws here; `at` is read untested, so it has to refer to a live object.
    if (!templ) throw engine::MissingReference("the GameManager has no template for this spawn");
    const engine::Vec3 position = at->GetTransform().Position();
    engine::Ref<engine::GameObject> copy = World().Instantiate(*templ);
    if (copy) copy->GetTransform().SetPosition(position);
    return copy;
}

}  // namespace game
