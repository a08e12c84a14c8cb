#pragma once
// The horde: Map2 at level 10 with 150 zombies and 10 wolves (or another number of agents in the
// same proportion; the manager's counts are set to them, so the director adds nobody) spread round
// the spawn points, chasing a player who runs a circle and cannot die. Shared by the Google
// Benchmark program and the plain horde_frame_bench, which also runs as WebAssembly, so it needs
// nothing but the game.
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/flow/GameManager.h"

namespace engine {
class GameObject;
class Rigidbody;
class Template;
}  // namespace engine

namespace bench {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kZombies = 150;
constexpr int kWolves = 10;
constexpr int kAgents = kZombies + kWolves;  // the headline case
constexpr int kSettlingFrames = 20 * 60;     // 20 s of game time before any frame is timed

// The game's World options over the source tree's assets, with the log kept quiet.
engine::WorldOptions GameOptions();

// Where the i-th of a kind's enemies is placed: round the spawn points (taken in turn) on a
// spiral, a few metres apart so the crowd does not start as one pile, kept inside the walls.
engine::Vec3 SpawnSpot(const std::vector<engine::Ref<engine::GameObject>>& points, int i);

struct Enemy {
    engine::GameObject* object;
    engine::Rigidbody* body;
};

// Builds the scene with `agents` enemies (zombies and wolves 15 to 1) and plays kSettlingFrames of
// it, so the horde has spread out, caught up with the player and grown its buffers to working size.
// `problem` says what is wrong when the scene is not as above.
struct Horde {
    engine::World world{GameOptions()};
    game::GameManager* manager = nullptr;
    std::vector<Enemy> enemies;
    std::string problem;  // empty when the scene is as described above

    explicit Horde(int agents = kAgents);
    engine::Vec3 PlayerPosition();
    // Living enemies whose attack has the player within its reach.
    int AttackersInReach();
    // One game frame of kFrame with the player a step further round its circle.
    void Frame();

private:
    void Spawn(const engine::Template& templ, const std::vector<engine::Ref<engine::GameObject>>& points, int count);

    // The player runs round the middle of the arena at 3 m/s, so the horde chases in a stream
    // instead of standing in one heap (the crowd parts at most six neighbours per agent).
    static constexpr double kPlayerCircle = 12.0;  // m
    static constexpr double kPlayerSpeed = 3.0;    // m/s
    void MakeRoomForAgents(int agents);
    long frame = 0;
    float playerHeight = 0.0f;
};

}  // namespace bench
