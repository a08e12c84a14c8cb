#include "bench/HordeScene.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameTypes.h"
#include "game/enemies/EnemyAttack.h"
#include "game/player/PlayerHealth.h"

namespace bench {

using engine::Vec3;

engine::WorldOptions GameOptions() {
    engine::WorldOptions o;
    o.assetsRoot = HORDE_ASSETS_DIR;
    o.echoLog = false;
    game::UseGame(o);
    return o;
}

Horde::Horde(int agents) {
    game::GameManager::instance = {};
    if (!world.Scenes().LoadSceneNow("Map2")) {
        problem = "Map2 did not load";
        return;
    }
    MakeRoomForAgents(agents);
    if (!problem.empty()) return;
    world.Frame(kFrame);  // the manager and the player start
    manager = game::GameManager::instance.Get();
    auto* health = manager->player->GetComponent<game::PlayerHealth>();
    if (!health) {
        problem = "Map2's player has no PlayerHealth";
        return;
    }
    health->SetCurrentHealth(1 << 30);  // ten points a hit, one hit in two seconds: never dies
    const int wolves = (agents * kWolves + kAgents / 2) / kAgents;
    const int zombies = agents - wolves;
    // Level 10 brings no boss; a wolf comes only while Level equals wolfLevel and the wolves are
    // fewer, a zombie only while the zombies are fewer than currentLevel: with these, nobody.
    manager->Level = 10;
    manager->wolfLevel = wolves;
    manager->currentLevel = zombies;
    Spawn(*manager->zombie, manager->spawnpoints, zombies);
    Spawn(*manager->wolf, manager->wolfSpawnPoints, wolves);
    playerHeight = PlayerPosition().y;
    for (int i = 0; i < kSettlingFrames; ++i) Frame();  // spread out, catch up, buffers at working size
    if (world.Navigation().ActiveAgentCount() < agents)
        problem = fmt::format("{} of {} agents in the crowd", world.Navigation().ActiveAgentCount(), agents);
    for (const engine::LogEntry& e : world.Log().Entries())
        if (e.level == engine::LogLevel::Error) problem = e.text;
}

// Map2's crowd has 256 slots; a larger horde gets the same mesh with a crowd of its size.
void Horde::MakeRoomForAgents(int agents) {
    engine::Navigation& nav = world.Navigation();
    engine::NavSettings settings = nav.Settings();
    if (agents <= settings.maxAgents) return;
    settings.maxAgents = agents;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    world.Physics().StaticGeometry(vertices, triangles);
    std::string error;
    if (!nav.Build(vertices, triangles, settings, &error)) problem = "the larger crowd's mesh did not build: " + error;
}

Vec3 SpawnSpot(const std::vector<engine::Ref<engine::GameObject>>& points, int i) {
    const Vec3 at = points[static_cast<std::size_t>(i) % points.size()]->GetTransform().Position();
    const int ring = i / static_cast<int>(points.size());
    const float angle = static_cast<float>(ring) * 2.4f;  // golden-angle spiral
    const float radius = 1.2f * std::sqrt(static_cast<float>(ring));
    const Vec3 offset{radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
    // Kept inside the arena's walls, which the outer spawn points stand close to.
    return glm::clamp(at + offset, Vec3{-23.0f, -10.0f, -23.0f}, Vec3{23.0f, 10.0f, 23.0f});
}

void Horde::Spawn(const engine::Template& templ, const std::vector<engine::Ref<engine::GameObject>>& points,
                  int count) {
    for (int i = 0; i < count; ++i) {
        engine::Ref<engine::GameObject> o = world.Instantiate(templ, SpawnSpot(points, i), engine::math::kIdentity);
        enemies.push_back({o.Get(), o->GetComponent<engine::Rigidbody>()});
    }
}

Vec3 Horde::PlayerPosition() { return manager->player->GetTransform().Position(); }

int Horde::AttackersInReach() {
    const Vec3 player = PlayerPosition();
    int count = 0;
    for (const Enemy& e : enemies) {
        if (!e.object || e.object->IsDestroyRequested()) continue;
        float range = -1.0f;
        if (const auto* a = e.object->GetComponent<game::EnemyAttack>()) range = a->range;
        else if (const auto* w = e.object->GetComponent<game::WolfAttack>()) range = w->range;
        count += glm::length(e.object->GetTransform().Position() - player) < range;
    }
    return count;
}

void Horde::Frame() {
    const double angle = static_cast<double>(frame++) * kFrame * kPlayerSpeed / kPlayerCircle;
    manager->player->GetTransform().SetPosition({static_cast<float>(kPlayerCircle * std::cos(angle)), playerHeight,
                                                 static_cast<float>(kPlayerCircle * std::sin(angle))});
    world.Frame(kFrame);
}

}  // namespace bench
