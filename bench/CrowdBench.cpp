// The crowd alone, through whichever navigation backend the program links: Map2's mesh and the
// horde benchmark's 150 zombies and 10 wolves (their templates' agent settings, spread round the
// spawn points the same way), each re-targeted every frame at a point circling the arena at 3 m/s
// as the game's pursuers chase the player. Nothing else is in the World, so a frame is the
// backend's work: the lookups, the crowd's update and the poses written back.
//
// A plain program rather than a Google Benchmark, so the same source runs natively (Detour linked)
// and under node (the web backend); web/bench-nav.sh runs both and compares.
//   horde_crowd_bench [--frames N]   prints one line: backend, agents, frames, ms per frame
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "game/GameTypes.h"
#include "game/flow/GameManager.h"

namespace {

using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kZombies = 150;
constexpr int kWolves = 10;
constexpr int kWarmupFrames = 20 * 60;  // the horde catches up and streams after the target
constexpr double kCircle = 12.0;        // m
constexpr double kTargetSpeed = 3.0;    // m/s

#ifdef __EMSCRIPTEN__
constexpr const char* kBackend = "web";
#else
constexpr const char* kBackend = "recast";
#endif

// An agent's settings as its template gives them.
struct Kind {
    float speed, acceleration, angularSpeed, stoppingDistance, radius, height;
};

Kind KindOf(engine::World& world, const engine::Template& templ) {
    engine::Ref<engine::GameObject> o = world.Instantiate(templ, Vec3(0.0f), engine::math::kIdentity);
    const auto* a = o->GetComponent<engine::NavMeshAgent>();
    const Kind kind{a->speed, a->acceleration, a->angularSpeed, a->stoppingDistance, a->radius, a->height};
    world.Destroy(*o);
    return kind;
}

struct Map2 {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    engine::NavSettings settings;
    std::vector<Vec3> zombieSpawns, wolfSpawns;
    Kind zombie{}, wolf{};
    float playerHeight = 0.0f;
};

// Everything the bench takes from the shipped Map2: the walkable triangles, the navigation settings,
// the spawn points and the two kinds' agent settings.
bool ReadMap2(Map2& map, std::string& problem) {
    engine::WorldOptions options;
    options.assetsRoot = HORDE_ASSETS_DIR;
    options.echoLog = false;
    game::UseGame(options);
    engine::World world(options);
    game::GameManager::instance = {};
    if (!world.Scenes().LoadSceneNow("Map2")) {
        problem = "Map2 did not load";
        return false;
    }
    world.Frame(kFrame);
    game::GameManager* manager = game::GameManager::instance.Get();
    if (!manager || !manager->zombie || !manager->wolf) {
        problem = "Map2 has no game manager with zombie and wolf templates";
        return false;
    }
    world.Navigation().geometrySource(map.vertices, map.triangles);
    map.settings = world.Navigation().Settings();
    for (const auto& p : manager->spawnpoints) map.zombieSpawns.push_back(p->GetTransform().Position());
    for (const auto& p : manager->wolfSpawnPoints) map.wolfSpawns.push_back(p->GetTransform().Position());
    map.zombie = KindOf(world, *manager->zombie);
    map.wolf = KindOf(world, *manager->wolf);
    map.playerHeight = manager->player->GetTransform().Position().y;
    game::GameManager::instance = {};
    return !map.zombieSpawns.empty() && !map.wolfSpawns.empty();
}

// Round the spawn points a few metres apart, inside the walls, as the horde benchmark spreads them.
Vec3 SpawnSpot(const std::vector<Vec3>& points, int i) {
    const Vec3 at = points[static_cast<std::size_t>(i) % points.size()];
    const int ring = i / static_cast<int>(points.size());
    const float angle = static_cast<float>(ring) * 2.4f;
    const float radius = 1.2f * std::sqrt(static_cast<float>(ring));
    const Vec3 offset{radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
    return glm::clamp(at + offset, Vec3{-23.0f, -10.0f, -23.0f}, Vec3{23.0f, 10.0f, 23.0f});
}

engine::NavMeshAgent& Spawn(engine::World& world, Vec3 at, const Kind& kind) {
    auto& o = world.CreateObject("Agent");
    o.GetTransform().SetPosition(at);
    auto& a = o.AddComponent<engine::NavMeshAgent>();
    a.speed = kind.speed;
    a.acceleration = kind.acceleration;
    a.angularSpeed = kind.angularSpeed;
    a.stoppingDistance = kind.stoppingDistance;
    a.radius = kind.radius;
    a.height = kind.height;
    return a;
}

int Run(int frames) {
    Map2 map;
    std::string problem;
    if (!ReadMap2(map, problem)) {
        std::fprintf(stderr, "horde_crowd_bench: %s\n", problem.c_str());
        return 1;
    }
    engine::WorldOptions options;
    options.echoLog = false;
    engine::World world(options);
    if (!world.Navigation().Build(map.vertices, map.triangles, map.settings, &problem)) {
        std::fprintf(stderr, "horde_crowd_bench: Map2's mesh did not build: %s\n", problem.c_str());
        return 1;
    }
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < kZombies; ++i) agents.push_back(&Spawn(world, SpawnSpot(map.zombieSpawns, i), map.zombie));
    for (int i = 0; i < kWolves; ++i) agents.push_back(&Spawn(world, SpawnSpot(map.wolfSpawns, i), map.wolf));
    if (world.Navigation().ActiveAgentCount() != kZombies + kWolves) {
        std::fprintf(stderr, "horde_crowd_bench: %d of %d agents in the crowd\n", world.Navigation().ActiveAgentCount(),
                     kZombies + kWolves);
        return 1;
    }

    long frame = 0;
    auto step = [&] {
        const double angle = static_cast<double>(frame++) * kFrame * kTargetSpeed / kCircle;
        const Vec3 target{static_cast<float>(kCircle * std::cos(angle)), map.playerHeight,
                          static_cast<float>(kCircle * std::sin(angle))};
        for (engine::NavMeshAgent* a : agents) a->SetDestination(target);
        world.Frame(kFrame);
    };
    for (int i = 0; i < kWarmupFrames; ++i) step();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) step();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // How close the horde keeps: a crowd that lost its way would be cheap and wrong.
    const Vec3 last{
        static_cast<float>(kCircle * std::cos(static_cast<double>(frame - 1) * kFrame * kTargetSpeed / kCircle)),
        map.playerHeight,
        static_cast<float>(kCircle * std::sin(static_cast<double>(frame - 1) * kFrame * kTargetSpeed / kCircle))};
    std::vector<float> distances;
    for (engine::NavMeshAgent* a : agents) distances.push_back(glm::distance(a->GetTransform().Position(), last));
    std::sort(distances.begin(), distances.end());
    std::printf("backend=%s agents=%zu frames=%d frame_ms=%.4f median_distance_m=%.2f\n", kBackend, agents.size(),
                frames, seconds * 1e3 / frames, static_cast<double>(distances[distances.size() / 2]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1800;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc;
        if (!hasValue) {
            std::fprintf(stderr, "usage: horde_crowd_bench [--frames N]\n");
            return 2;
        }
        const char* text = argv[++i];
        const char* end = text + std::strlen(text);
        const auto [stop, fault] = std::from_chars(text, end, frames);
        if (fault != std::errc() || stop != end || frames < 1) {
            std::fprintf(stderr, "horde_crowd_bench: --frames '%s' is not a whole number of 1 or more\n", text);
            return 2;
        }
    }
    return Run(frames);
}
