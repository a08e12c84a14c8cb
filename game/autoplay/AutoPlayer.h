#pragma once
// The autoplay bot: a player that acts only through the virtual input and the touch screen, the
// way a touch player would. It moves, turns onto the nearest enemy it can see and fires, reloads,
// throws grenades at groups, walks to shown weapon pick-ups (switching to the slot each one needs),
// fights with the handgun now and then, keeps out of crowds, and taps Restart on the game-over
// panel.
//
// It is a per-frame driver outside the World, not a behaviour in a scene, so a run it plays and
// the replay of its recorded input hold exactly the same objects and the same random draws.
//
//   game::AutoPlayer bot(seed);
//   for (;;) { bot.Drive(world); world.Frame(dt); }
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Random.h"
#include "engine/math/Math.h"
#include "game/flow/GameManager.h"

namespace engine {
class GameObject;
class InputRecorder;
class World;
}  // namespace engine

namespace game {

class Firearm;
class PlayerPickUp;
namespace FPSControllerVorn {
class FpsControllerVorn;
}

// What a run looked like from the player's side. The counts per kind are the bot's own tally of
// enemies it saw come alive and die, kept apart from the manager's so the two can be compared.
struct AutoPlayReport {
    int levelReached = 0;
    int spawned[GameManager::kKinds] = {};
    int killed[GameManager::kKinds] = {};
    int shots = 0;                             // rounds that left the held firearm (trigger presses without one)
    int hits = 0;                              // frames the enemy under the crosshair lost health
    int grenades = 0;                          // grenade button presses
    int reloads = 0;                           // reload button presses
    int pickUpRuns = 0;                        // times the bot set off toward a shown weapon
    int pickUpsTaken = 0;                      // shown weapons it took
    std::map<std::string, int> shotsByWeapon;  // rounds fired, by the firearm's name
    int damageTaken = 0;                       // health points
    int deaths = 0;
    int restarts = 0;                      // Restart taps on the game-over panel
    std::optional<double> firstDeathTime;  // seconds of game time
};

class AutoPlayer {
public:
    explicit AutoPlayer(std::uint64_t seed = 1);

    // Tap Restart after a death (attract mode, soak); off leaves the game-over panel up.
    bool restartAfterDeath = true;
    // Frames to leave the game-over panel up before tapping Restart.
    int restartDelayFrames = 90;

    // Reads the state the last frame left and feeds the input of the World's next frame. With a
    // recorder, every write is also recorded under the frame it feeds, so `--input` replays it.
    void Drive(engine::World& world, engine::InputRecorder* recorder = nullptr);

    const AutoPlayReport& Report() const { return report; }
    // The report as the lines `horde --autoplay` prints.
    std::string FormatReport() const;

private:
    struct Seen {
        int kind = 0;
        int health = 0;
        bool alive = false;
        bool counted = false;  // came alive while the bot watched
        bool dead = false;
        std::uint64_t lastFrame = 0;
    };
    struct Enemy {
        engine::GameObject* object = nullptr;
        engine::Vec3 aimPoint{0.0f};
        float distance = 0.0f;
        bool ground = true;
    };
    struct AimError {  // degrees from the view to the target
        float yaw = 0.0f;
        float pitch = 0.0f;
    };
    struct Crowd {                // the ground enemies around the player
        engine::Vec3 away{0.0f};  // summed pushes away from those within the crowd radius
        int near = 0;
        float nearest = 1e9f;
    };

    void Observe(engine::World& world);
    void FindEnemies(engine::World& world, engine::Vec3 from);
    bool LineOfSight(engine::World& world, engine::Vec3 eye, const Enemy& enemy,
                     const engine::GameObject& player) const;
    // One frame of play, in steps that act in this order.
    void Play(engine::World& world, engine::GameObject& player);
    const Enemy* ChooseTarget(engine::World& world, engine::Vec3 eye, const engine::GameObject& player);
    AimError Aim(engine::World& world, const FPSControllerVorn::FpsControllerVorn& controller, const Enemy* target,
                 engine::Vec3 eye);
    bool Fire(const Firearm* gun, const Enemy* target, AimError aim);  // true while firing
    void Reload(const Firearm* gun, const Enemy* target);
    void Throw(const Enemy* target, bool firing, double now);
    engine::Vec3 Move(engine::World& world, engine::GameObject& player, const Enemy* target, double now);
    void Unstick(const FPSControllerVorn::FpsControllerVorn& controller, engine::Vec3 move);
    Crowd CrowdAround(engine::Vec3 position) const;
    void TapRestart(engine::World& world, const GameManager& manager);
    engine::Vec3 SteerAroundWalls(engine::World& world, const engine::GameObject& player, engine::Vec3 direction);
    void FindShownPickUps(engine::World& world);
    const PlayerPickUp* NearestShownPickUp(engine::Vec3 from) const;
    void WantSlot(engine::GameObject& player, int slot);

    // Input writes, recorded when a recorder is set; buttons write only their transitions.
    void Hold(const char* button, bool down);
    void Press(const char* button);  // down now, up on the next frame
    void Axis(const char* axis, float value, bool perFrame);
    void Touch(int phase, engine::Vec2 at);

    engine::World* world = nullptr;
    engine::InputRecorder* recorder = nullptr;
    std::uint64_t feedFrame = 0;  // the frame this Drive's writes land in

    // The bot's own source, never the World's: a replay runs without the bot, so any draw the bot
    // took from the World's stream would shift the game's draws and part the replay from the run.
    // The engine's source draws the same on every standard library, unlike std distributions.
    engine::Random random;
    AutoPlayReport report;
    std::unordered_map<std::uint64_t, Seen> seen;  // by instance id; dropped when the object goes
    const GameManager* manager = nullptr;
    bool managerGameOver = false;
    int lastPlayerHealth = -1;
    std::uint64_t lastPlayerId = 0;

    std::vector<Enemy> enemies;  // this frame's live ones, nearest first
    std::vector<engine::GameObject*> found;
    std::vector<std::string> heldButtons;
    std::vector<std::string> releaseNext;
    std::unordered_map<std::string, float> axisValues;

    std::uint64_t targetId = 0;
    int targetHealth = 0;
    int fireCycle = 0;
    int pullsSinceReload = 0;
    std::uint64_t gunId = 0;
    int gunAmmo = 0;
    int reloadWait = 0;  // frames before another reload press
    double nextGrenadeTime = 0.0;
    double nextStrafeFlip = 0.0;
    float strafeSign = 1.0f;
    int stuckFrames = 0;
    std::uint64_t pickUpId = 0;
    std::vector<PlayerPickUp*> shownPickUps;           // this frame's takeable ones
    std::vector<engine::Ref<PlayerPickUp>> lastShown;  // last frame's, to tell when one goes
    std::size_t touchesSeen = 0;                       // the manager's pick-up touch reports already looked at
    int slotWait = 0;                                  // frames before another weapon switch press
    int fightSlot = 1;  // the slot to fight with: mostly primary, now and then the handgun
    double nextSlotChange = 30.0;
    int gameOverFrames = 0;
    int tapPhase = 0;  // 0 none, 1 finger down, released on the next frame
    engine::Vec2 tapAt{0.0f};
};

}  // namespace game
