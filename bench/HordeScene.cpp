#include "bench/HordeScene.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameTypes.h"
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

Horde::Horde() {
    game::GameManager::instance = {};
    if (!world.Scenes().LoadSceneNow("Map2")) {
        problem = "Map2 did not load";
        return;
    }
    world.Frame(kFrame);  // the manager and the player start
    manager = game::GameManager::instance.Get();
    auto* health = manager->player->GetComponent<game::PlayerHealth>();
    if (!health) {
        problem = "Map2's player has no PlayerHealth";
        return;
    }
    health->SetCurrentHealth(1 << 30);  // ten points a hit, one hit in two seconds: never dies
    manager->Level = 10;
    manager->wolfLevel = 10;
    manager->currentLevel = kZombies;
    Spawn(*manager->zombie, manager->spawnpoints, kZombies);
    Spawn(*manager->wolf, manager->wolfSpawnPoints, kWolves);
    playerHeight = PlayerPosition().y;
    for (int i = 0; i < 20 * 60; ++i) Frame();  // spread out, catch up with the player, buffers at working size
    if (world.Navigation().ActiveAgentCount() < kZombies + kWolves)
        problem = fmt::format("{} of {} agents in the crowd", world.Navigation().ActiveAgentCount(),
                              kZombies + kWolves);
    for (const engine::LogEntry& e : world.Log().Entries())
        if (e.level == engine::LogLevel::Error) problem = e.text;
}

// Round the spawn points, a few metres apart, so the crowd does not start as one pile.
void Horde::Spawn(const engine::Template& templ, const std::vector<engine::Ref<engine::GameObject>>& points,
                  int count) {
    for (int i = 0; i < count; ++i) {
        const Vec3 at = points[static_cast<std::size_t>(i) % points.size()]->GetTransform().Position();
        const int ring = i / static_cast<int>(points.size());
        const float angle = static_cast<float>(ring) * 2.4f;  // golden-angle spiral
        const float radius = 1.2f * std::sqrt(static_cast<float>(ring));
        const Vec3 offset{radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
        // Kept inside the arena's walls, which the outer spawn points stand close to.
        const Vec3 spot = glm::clamp(at + offset, Vec3{-23.0f, -10.0f, -23.0f}, Vec3{23.0f, 10.0f, 23.0f});
        engine::Ref<engine::GameObject> o = world.Instantiate(templ, spot, engine::math::kIdentity);
        enemies.push_back({o.Get(), o->GetComponent<engine::Rigidbody>()});
    }
}

Vec3 Horde::PlayerPosition() { return manager->player->GetTransform().Position(); }

void Horde::Frame() {
    const double angle = static_cast<double>(frame++) * kFrame * kPlayerSpeed / kPlayerCircle;
    manager->player->GetTransform().SetPosition({static_cast<float>(kPlayerCircle * std::cos(angle)), playerHeight,
                                                 static_cast<float>(kPlayerCircle * std::sin(angle))});
    world.Frame(kFrame);
}

}  // namespace bench
