#pragma once
// The shipped enemy templates on flat ground, with a manager in its slot and a player, out of
// every enemy's reach, for their attack and pursuit.
#include <string>

#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/game/BossTestSupport.h"
#include "tests/game/PlayerRig.h"

namespace test {

struct ShippedEnemies {
    HeadlessWorld world;
    ManagerSlot manager{world};

    ShippedEnemies() {
        world.Physics().SetGravity(engine::Vec3(0.0f));
        engine::GameObject& player = world.CreateObject("Player");
        player.GetTransform().SetPosition({0.0f, 0.0f, 30.0f});
        manager->player = engine::Ref<engine::GameObject>(&player);
        // Flat ground, so the ground kinds' agents stand on a mesh.
        const engine::Vec3 floor[] = {{-50, 0, -5}, {50, 0, -5}, {50, 0, 5}, {-50, 0, 5}};
        const int triangles[] = {0, 1, 2, 0, 2, 3};
        std::string error;
        EXPECT_TRUE(world.Navigation().Build(floor, triangles, {}, &error)) << error;
    }
    engine::GameObject& Spawn(const std::string& name, float x) {
        engine::Ref<engine::GameObject> enemy = world.Instantiate(name, engine::Vec3(x, 0.0f, 0.0f),
                                                                  engine::math::kIdentity);
        EXPECT_TRUE(enemy) << Problems(world);
        return *enemy;
    }
};

}  // namespace test
