// The navigation mesh comes from the physics world's walkable colliders, and an agent carries
// its rigid body with it.
#include <gtest/gtest.h>

#include "engine/core/WorldInternal.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

namespace {

// The box is centred on the object's position, so a surface at height h needs its centre half a
// thickness lower: the ground below, 1 m thick at y = -0.5, has its top at y = 0. Marking the
// collider walkable is what hands it to the mesh build.
engine::GameObject& StaticBox(engine::World& world, const char* name, engine::Vec3 position, engine::Vec3 size) {
    auto& o = world.CreateObject(name);
    o.GetTransform().SetPosition(position);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.walkable = true;
    return o;
}

TEST(NavPhysics, AgentWithABodyWalksTheMeshBuiltFromWalkableCollidersAroundAWall) {
    test::HeadlessWorld world;
    StaticBox(world, "Ground", {0, -0.5f, 0}, {30, 1, 30});
    StaticBox(world, "Wall", {0, 1, 0}, {12, 2, 1});
    // The boxes must exist before this call, because the mesh is gathered from the colliders
    // present when the scene counts as loaded.
    engine::WorldInternal::NotifySceneLoaded(world, "Arena");
    ASSERT_TRUE(world.Navigation().HasMesh())
        << (world.Log().Entries().empty() ? "" : world.Log().Entries().back().text);

    auto& walker = world.CreateObject("Walker");
    walker.GetTransform().SetPosition({0, 0, -5});
    auto& body = walker.AddComponent<engine::Rigidbody>();
    walker.AddComponent<engine::CapsuleCollider>();
    auto& agent = walker.AddComponent<engine::NavMeshAgent>();
    agent.speed = 6.0f;
    EXPECT_TRUE(body.externallyDriven);  // the agent moves it, gravity does not
    world.Step();
    agent.SetDestination({0, 0, 5});
    float lowest = 10.0f;
    const int frames = test::FramesUntil(
        world,
        [&] {
            // The condition runs as the frames go by, so it also records the lowest height on the
            // way, not just the one at the end.
            lowest = std::min(lowest, walker.GetTransform().Position().y);
            return glm::distance(walker.GetTransform().Position(), engine::Vec3(0, 0, 5)) < 0.6f;
        },
        900);
    EXPECT_GT(frames, 0) << "ended at " << walker.GetTransform().Position().x << ","
                         << walker.GetTransform().Position().z;
    EXPECT_GT(lowest, -0.5f);  // never fell through or sank
    // Switching the agent off hands the body back to the physics.
    agent.SetEnabled(false);
    EXPECT_FALSE(body.externallyDriven);
}

}  // namespace
