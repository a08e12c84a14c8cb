/*
 * Drives agents over small known meshes and checks where they end up, what their path state reads
 * and what reaches the log. NavScene joins a headless world to an arena's triangles: Build turns
 * them into the world's mesh, Spawn adds an agent, SetDestination files a request, and the world's
 * steps then find the path and move the agent. Fixture tests start from a fresh scene, while
 * tables whose rows must not affect each other make a NavScene inside the loop. The two tests of
 * crowd care call plain functions without a world. The scene tests write JSON files to a temporary
 * folder and let loading a scene trigger the build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/assets/SceneManager.h"
#include "engine/nav/CrowdRules.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "support/NavArena.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

using engine::NavMeshAgent;
using engine::Vec3;
using test::HeadlessWorld;

// Start and goal lie 16 m apart on opposite sides of the wall, and the straight line between them
// cuts through its middle, so an agent that arrives must have gone round an end.
constexpr Vec3 kStart{-8, 0, 0};
constexpr Vec3 kGoal{8, 0, 0};

// Distance on the ground plane. Height is left out because the mesh surface may differ slightly
// from the true floor; tests that care about y check it on its own.
float Flat(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }
// Tests the agent's centre against the wall's own footprint, 1 m by 12 m, without adding the
// agent's radius. Touching the wall therefore passes and only entering it counts.
bool InsideWall(Vec3 p) { return std::abs(p.x) < 0.5f && std::abs(p.z) < 6.0f; }

// A world with the standard arena's triangles at hand (the wall and block the checks below name).
struct NavScene {
    // The arena is a plain member that Build reads when called, so a test can assign another one
    // and build again to replace the mesh in the same world.
    HeadlessWorld world;
    test::NavArena arena = test::NavArena::Standard();

    // Returns void because ASSERT_TRUE needs that; a failure leaves this helper and the calling
    // test runs on.
    void Build(engine::NavSettings settings = {}) {
        std::string error;
        ASSERT_TRUE(world.Navigation().Build(arena.vertices, arena.triangles, settings, &error)) << error;
    }
    // The position is set before the component is added, since the agent takes its place on the
    // mesh as it is added. With a mesh present and room in the crowd, IsOnNavMesh is true straight
    // after this.
    NavMeshAgent& Spawn(Vec3 at, const char* name = "Agent") {
        auto& o = world.CreateObject(name);
        o.GetTransform().SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
    // Frames until the agent has a path and has come to rest; -1 if it never does.
    int UntilAtRest(NavMeshAgent& agent, int limit = 60 * 30) {
        // Speed alone would not do: a new agent is also still while its path is pending, so
        // HasPath rules out those first frames.
        return test::FramesUntil(
            world, [&] { return agent.HasPath() && glm::length(agent.Velocity()) < 0.02f; }, limit);
    }
};

// TEST_F derives each test from this class, so the protected base lets the test bodies use world,
// arena, Build and Spawn by their bare names.
class NavigationTest : public ::testing::Test, protected NavScene {};

// --- Reaching a destination ------------------------------------------------------------------

struct TripCase {
    const char* name;
    float stoppingDistance;
    // Zero builds the mesh as one tile; other values split it, and the path must then cross tile
    // borders.
    int tileSize;
};

TEST(Navigation, AgentGoesAroundTheWallFacingItsMotionAndStopsAtItsStoppingDistance) {
    const TripCase cases[] = {{"to the point, one tile", 0.0f, 0}, {"short of it", 2.5f, 0}, {"tiled mesh", 0.0f, 40}};
    for (const TripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that no agent or mesh from the row before can influence
        // this one.
        NavScene scene;
        engine::NavSettings settings;
        settings.tileSize = c.tileSize;
        scene.Build(settings);
        NavMeshAgent& agent = scene.Spawn(kStart);
        agent.stoppingDistance = c.stoppingDistance;
        ASSERT_TRUE(agent.IsOnNavMesh());
        ASSERT_TRUE(agent.SetDestination(kGoal));

        // The two flags gather opposite kinds of evidence: one frame inside the wall is enough to
        // fail, while one frame of facing the motion at speed is enough to pass.
        bool crossedWall = false, facedMotion = false;
        int frames = 0;
        for (; frames < 60 * 30; ++frames) {
            scene.world.Step();
            const Vec3 p = agent.GetTransform().Position();
            crossedWall |= InsideWall(p);
            const Vec3 v = agent.Velocity();
            // Facing is judged only near full speed and after the first second, because the agent
            // needs time to turn and a slow velocity gives a poor direction. A dot product of 0.95
            // allows about 18 degrees between the two.
            if (glm::length(v) > 0.8f * agent.speed && frames > 60)
                facedMotion |= glm::dot(agent.GetTransform().Forward(), glm::normalize(v)) > 0.95f;
            // The first 30 frames are skipped so that an agent that has its path but has barely
            // begun to accelerate is not taken for one that has arrived.
            if (frames > 30 && agent.HasPath() && glm::length(v) < 0.02f) break;
        }
        ASSERT_LT(frames, 60 * 30) << "never came to rest";
        const Vec3 end = agent.GetTransform().Position();
        EXPECT_FALSE(crossedWall);
        EXPECT_TRUE(facedMotion);
        EXPECT_NEAR(Flat(end, kGoal), c.stoppingDistance, 0.3f);
        // The remaining distance runs to the destination itself, not to the stopping point, so an
        // agent resting 2.5 m short still reports about 2.5.
        EXPECT_NEAR(agent.RemainingDistance(), c.stoppingDistance, 0.3f);
        EXPECT_NEAR(end.y, 0.0f, 0.15f);
        // The path around the wall is longer than the straight 16 m; at 3.5 m/s that takes over 4.5 s.
        EXPECT_GT(frames, 60 * 4);
        scene.world.Step(60);  // at rest it stays at rest
        EXPECT_LT(Flat(agent.GetTransform().Position(), end), 0.05f);
    }
}

TEST(Navigation, CareIsFullNearTheFocusOrInASmallCrowdCoarserFurtherOff) {
    using engine::crowd::Care;
    const float full = engine::crowd::kFullCareRange, far = engine::crowd::kFarCareRange;
    // One agent over the limit, the smallest crowd in which distance matters. The small-crowd row
    // uses big - 1, which is the limit itself and still gets full care.
    const int big = engine::crowd::kFullCareCrowd + 1;
    // The rows pin both edges of each range. A distance equal to a range still belongs to the
    // nearer tier, and half a metre sideways at that range is just enough to fall into the next
    // one. The row 20 m up shows that only the horizontal distance counts.
    const struct {
        const char* what;
        Vec3 at;
        int crowdSize;
        bool hasFocus;
        Care expected;
    } cases[] = {
        {"near", {3, 0, 4}, big, true, Care::Full},
        {"at the full range, height not counted", {full, 20, 0}, big, true, Care::Full},
        {"past the full range", {full, 0, 0.5f}, big, true, Care::Middle},
        {"at the far range", {0, 0, -far}, big, true, Care::Middle},
        {"past the far range", {far, 0, 0.5f}, big, true, Care::Far},
        {"far in a small crowd", {40, 0, 0}, big - 1, true, Care::Full},
        {"far, no focus", {40, 0, 0}, big, false, Care::Full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus sits at the origin, so each row's position is also its offset from the focus.
        const std::optional<Vec3> focus = c.hasFocus ? std::optional<Vec3>(Vec3{0, 0, 0}) : std::nullopt;
        EXPECT_EQ(engine::crowd::CareFor(c.at, c.crowdSize, focus), c.expected);
    }
}

TEST(Navigation, CareSetsTheSlotRangesAndFlagsAndLeavesTheRestAlone) {
    using namespace engine::crowd;
    // The base starts with these flags all set, so one that is wrongly cleared shows up in the
    // comparisons below.
    const unsigned char all = kAnticipateTurns | kObstacleAvoidance | kSeparation | kOptimizeVisibility |
                              kOptimizeTopology;
    // The leading 0.5 is the radius. Query ranges are expected as multiples of it, which is why
    // the table multiplies 0.5 by a number of radii.
    const AgentParams base{0.5f, 2.0f, 8.0f, 3.5f, 6.0f, 15.0f, 2.0f, all, 0, 0};
    const struct {
        const char* what;
        Care care;
        // The speed allowed this frame. At zero the agent is standing still on purpose and
        // avoidance is switched off, whatever its tier.
        float frameSpeed;
        unsigned char slot;
        float queryRange;
        bool avoids;
    } cases[] = {
        {"full", Care::Full, 3.5f, kFullAvoidanceSlot, 0.5f * kQueryRadii, true},
        {"middle", Care::Middle, 3.5f, kCoarseAvoidanceSlot, 0.5f * kQueryRadii, true},
        {"far", Care::Far, 3.5f, kCoarseAvoidanceSlot, 0.5f * kFarQueryRadii, true},
        {"stopped up close", Care::Full, 0.0f, kFullAvoidanceSlot, 0.5f * kQueryRadii, false},
        {"stopped far off", Care::Far, 0.0f, kCoarseAvoidanceSlot, 0.5f * kFarQueryRadii, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Over a few updates, for neighbouring crowd slots: the far shortcut takes turns.
        int shortcuts = 0;
        for (unsigned update = 0; update < kFarVisibilityInterval; ++update) {
            // Each update starts from a fresh copy, as a flag cleared in one round would otherwise
            // stay cleared in the next and spoil the count of shortcuts.
            AgentParams p = base;
            ApplyCare(p, c.care, c.frameSpeed, update, 7);
            EXPECT_EQ(p.obstacleAvoidanceType, c.slot);
            EXPECT_FLOAT_EQ(p.collisionQueryRange, c.queryRange);
            EXPECT_EQ((p.updateFlags & kObstacleAvoidance) != 0, c.avoids);
            // The two flags that care may change are masked out on both sides; the others must
            // come through as they were.
            EXPECT_EQ(p.updateFlags & ~(kObstacleAvoidance | kOptimizeVisibility),
                      all & ~(kObstacleAvoidance | kOptimizeVisibility));
            EXPECT_EQ(p.radius, base.radius);
            EXPECT_EQ(p.maxSpeed, base.maxSpeed);
            EXPECT_EQ(p.separationWeight, base.separationWeight);
            shortcuts += (p.updateFlags & kOptimizeVisibility) != 0;
        }
        // The loop covers one whole interval for a single slot, so a far agent gets its turn
        // exactly once, and agents in the other tiers have the flag in every update.
        EXPECT_EQ(shortcuts, c.care == Care::Far ? 1 : static_cast<int>(kFarVisibilityInterval));
    }
}

TEST_F(NavigationTest, ACrowdSharingADestinationArrivesWithoutOverlapping) {
    Build();
    std::vector<NavMeshAgent*> crowd;
    for (int i = 0; i < 6; ++i) {
        // Starts at z = -2.5 to 2.5 in steps of 1 m, so neighbours of radius 0.5 begin just
        // touching.
        NavMeshAgent& a = Spawn(kStart + Vec3(0, 0, static_cast<float>(i) - 2.5f));
        a.stoppingDistance = 1.0f;
        // The pointers are kept while further agents are added, so this relies on components
        // staying at the same address.
        crowd.push_back(&a);
    }
    for (NavMeshAgent* a : crowd) ASSERT_TRUE(a->SetDestination(kGoal));
    world.RunFor(20.0);
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const Vec3 p = crowd[i]->GetTransform().Position();
        // Six bodies cannot all stand within 1 m of one point, so the limit leaves room for a
        // cluster around the goal. The gap of 0.7 m below lets them press together a little.
        EXPECT_LT(Flat(p, kGoal), 3.5f) << "agent " << i;
        EXPECT_LT(glm::length(crowd[i]->Velocity()), 0.3f) << "agent " << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(Flat(p, crowd[j]->GetTransform().Position()), 0.7f) << "agents " << i << " and " << j;
    }
}

TEST(Navigation, ALargeCrowdFarFromTheFocusTakesLessCareAndStillGetsRoundTheWallUnhurt) {
    // More agents than get full care everywhere, crossing the arena in formation round the wall;
    // with the focus far off every one has the far tier's care (coarse avoidance, shorter
    // searches, the corridor shortcut in turns).
    const struct {
        const char* what;
        std::optional<Vec3> focus;
    } cases[] = {{"full care", std::nullopt}, {"far", Vec3{0, 0, 80}}};
    // Rounds so that rows times columns always exceeds the limit. If the limit were 100, this
    // would give 111 / 11 = 10 columns and 110 agents.
    const int rows = 11, columns = (engine::crowd::kFullCareCrowd + rows) / rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NavScene scene;
        scene.Build();
        std::vector<std::pair<NavMeshAgent*, Vec3>> crowd;
        for (int col = 0; col < columns; ++col)
            for (int row = 0; row < rows; ++row) {
                // Rows run from z = -10 to 10, 2 m apart, and columns are 1.5 m apart. Start and
                // goal share the offset, so every agent has its own goal exactly 20 m further
                // along x and the formation should arrive in the shape it left.
                const Vec3 offset{1.5f * static_cast<float>(col), 0, 2.0f * static_cast<float>(row) - 10.0f};
                NavMeshAgent& a = scene.Spawn(Vec3{-13, 0, 0} + offset);
                crowd.emplace_back(&a, Vec3{7, 0, 0} + offset);
            }
        ASSERT_GT(static_cast<int>(crowd.size()), engine::crowd::kFullCareCrowd);
        for (auto& [agent, goal] : crowd) ASSERT_TRUE(agent->SetDestination(goal));
        float closest = 10.0f;
        for (int frame = 0; frame < 40 * 60; ++frame) {
            // Without a focus even a crowd over the limit gets full care, so leaving it unset is
            // what makes the first case the full-care one.
            if (c.focus) scene.world.Navigation().SetFocus(*c.focus);
            scene.world.Step();
            // Comparing every pair grows with the square of the crowd, so the positions are
            // sampled on every tenth frame.
            if (frame % 10) continue;
            for (std::size_t i = 0; i < crowd.size(); ++i) {
                const Vec3 p = crowd[i].first->GetTransform().Position();
                ASSERT_FALSE(InsideWall(p)) << "agent " << i;
                for (std::size_t j = 0; j < i; ++j)
                    closest = std::min(closest, Flat(p, crowd[j].first->GetTransform().Position()));
            }
        }
        // Late ones may find their spot walled in by the early ones standing on theirs.
        int arrived = 0;
        for (auto& [agent, goal] : crowd) arrived += Flat(agent->GetTransform().Position(), goal) < 1.0f;
        // Three quarters must come within 1 m of their own goal; the rest are allowed to be
        // blocked.
        EXPECT_GE(arrived, static_cast<int>(crowd.size()) * 3 / 4);
        EXPECT_GT(closest, 0.5f);  // radius 0.5 each: pressed together at worst, never through each other
    }
}

TEST_F(NavigationTest, RetargetingEveryFrameFollowsAMovingTargetAroundTheWall) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    // The target walks along the far side of the wall; the chaser re-targets every frame, as pursuers do.
    for (int frame = 0; frame < 60 * 10; ++frame) {
        // Runs from 0 to 1 over 240 frames and then stays at 1. The target covers 20 m in 4 s,
        // passing z = 0 at frame 120, which is 5 m/s and faster than the chaser's 3.5. The last 6
        // s, with the target standing still, let the chaser catch up.
        const float t = std::min(1.0f, static_cast<float>(frame) / (60.0f * 4.0f));
        // The request is repeated even when the target has not moved, so repeating it must neither
        // fail nor keep restarting the path so that the agent never gets anywhere.
        ASSERT_TRUE(agent.SetDestination({4, 0, -10 + 20 * t}));
        world.Step();
        EXPECT_FALSE(InsideWall(agent.GetTransform().Position()));
    }
    EXPECT_LT(Flat(agent.GetTransform().Position(), {4, 0, 10}), 0.3f);
}

TEST_F(NavigationTest, ADestinationNudgedAndThenLeftAloneIsStillReached) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    ASSERT_TRUE(agent.SetDestination(kGoal));
    world.RunFor(2.0);
    // Two small moves a frame apart, then no more requests.
    ASSERT_TRUE(agent.SetDestination(kGoal + Vec3(0, 0, 0.4f)));
    world.Step();
    const Vec3 moved = kGoal + Vec3(0, 0, 0.9f);
    // The final spot is 0.9 m from the first goal and 0.5 m from the first nudge. Both exceed the
    // 0.3 m allowed below, so an agent that ignored either small move would end too far away.
    ASSERT_TRUE(agent.SetDestination(moved));
    ASSERT_GT(UntilAtRest(agent), 0);
    EXPECT_LT(Flat(agent.GetTransform().Position(), moved), 0.3f);
}

// A path's state reads true at once after each request, before the crowd has run.
TEST_F(NavigationTest, PathStateFollowsEachRequestAtOnce) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.PathPending());
    ASSERT_TRUE(agent.SetDestination(kGoal));
    // A request only marks the path as pending; the search itself runs in later steps. The two
    // states exclude each other, and before the first request both are false.
    EXPECT_TRUE(agent.PathPending());
    EXPECT_FALSE(agent.HasPath());
    ASSERT_GT(test::FramesUntil(
                  world, [&] { return agent.HasPath(); }, 30),
              0);
    EXPECT_FALSE(agent.PathPending());
    world.RunFor(1.0);
    EXPECT_GT(agent.RemainingDistance(), 10.0f) << "round the wall, from a second along";
    EXPECT_GT(glm::length(agent.Velocity()), 1.0f);

    // Dropping the path clears what the agent reports without waiting for a step, but its speed is
    // left to the crowd, which needs some frames to brake.
    agent.ResetPath();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.PathPending());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    world.RunFor(1.0);
    EXPECT_LT(glm::length(agent.Velocity()), 0.05f) << "brakes to a halt";
}

// --- Switching off, stopping, pausing --------------------------------------------------------

TEST_F(NavigationTest, SwitchingOffLeavesTheCrowdAndOnAgainPlacesItBackOnTheMesh) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    agent.SetDestination(kGoal);
    world.RunFor(1.0);
    ASSERT_GT(glm::length(agent.Velocity()), 1.0f);

    agent.SetEnabled(false);
    // The agent leaves the crowd inside SetEnabled, with no step needed.
    EXPECT_EQ(world.Navigation().ActiveAgentCount(), 0);
    const Vec3 held = agent.GetTransform().Position();
    world.RunFor(2.0);
    // Compared exactly, since nothing may write to the transform of an agent that is off.
    EXPECT_EQ(agent.GetTransform().Position(), held);
    // A request made while the agent is off is refused and not kept: once it is on again it has no
    // path and stays where it is.
    EXPECT_FALSE(agent.SetDestination(kGoal));

    agent.GetTransform().SetPosition({-5, 2.5f, 5});  // moved while off, up in the air
    agent.SetEnabled(true);
    EXPECT_EQ(world.Navigation().ActiveAgentCount(), 1);
    // Switching on puts the agent on the mesh under it at once; it was 2.5 m up and no step has
    // run yet.
    EXPECT_NEAR(agent.GetTransform().Position().y, 0.0f, 0.15f);
    EXPECT_FALSE(agent.HasPath());
    world.RunFor(1.0);
    EXPECT_LT(Flat(agent.GetTransform().Position(), {-5, 0, 5}), 0.05f) << "no path, so it must not wander";
    ASSERT_TRUE(agent.SetDestination(kGoal));
    ASSERT_GT(UntilAtRest(agent), 0);
    EXPECT_LT(Flat(agent.GetTransform().Position(), kGoal), 0.3f);
}

TEST_F(NavigationTest, StoppedOrPausedAgentsHoldStillAndKeepTheirPath) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    agent.SetDestination(kGoal);
    world.RunFor(1.0);

    agent.isStopped = true;
    world.RunFor(1.0);  // brakes at its acceleration, then holds
    const Vec3 held = agent.GetTransform().Position();
    world.RunFor(1.0);
    // Stopping keeps the agent in the crowd, which may still shift it by a hair, hence a small
    // tolerance here and an exact comparison for the pause below.
    EXPECT_LT(Flat(agent.GetTransform().Position(), held), 0.01f);
    EXPECT_TRUE(agent.HasPath());

    agent.isStopped = false;
    world.RunFor(1.0);
    const Vec3 moving = agent.GetTransform().Position();
    EXPECT_GT(Flat(moving, held), 1.0f);

    // With time scaled to zero the frames still run but no game time passes, so position and path
    // must both survive untouched.
    world.Time().timeScale = 0.0f;
    world.RunFor(1.0);
    EXPECT_EQ(agent.GetTransform().Position(), moving);
    world.Time().timeScale = 1.0f;
    ASSERT_GT(UntilAtRest(agent), 0);
    EXPECT_LT(Flat(agent.GetTransform().Position(), kGoal), 0.3f);
}

TEST_F(NavigationTest, WarpAndOutsideMovesReplaceTheAgentAndKeepItsDestination) {
    Build();
    NavMeshAgent& agent = Spawn(kStart);
    agent.SetDestination(kGoal);
    world.Step();
    // The point is 1 m above the floor; the agent is set on the mesh below it, within the same
    // call.
    ASSERT_TRUE(agent.Warp({6, 1, -3}));
    EXPECT_LT(glm::length(agent.GetTransform().Position() - Vec3(6, 0, -3)), 0.15f);
    EXPECT_FALSE(agent.Warp({100, 0, 100}));  // nowhere near the mesh: stays put
    EXPECT_LT(Flat(agent.GetTransform().Position(), {6, 0, -3}), 0.05f);

    agent.GetTransform().SetPosition({10, 0, -10});  // a spawner moving the object directly
    // A position written straight to the transform is noticed during the next step, which puts the
    // agent there instead of pulling it back.
    world.Step();
    EXPECT_LT(Flat(agent.GetTransform().Position(), {10, 0, -10}), 0.2f);

    world.RunFor(0.5);
    ASSERT_GT(glm::length(agent.Velocity()), 1.5f);
    const Vec3 before = agent.GetTransform().Position();
    agent.GetTransform().SetPosition(before + Vec3(-0.5f, -0.05f, 0));  // a shove, and physics sagging it
    world.Step();
    EXPECT_GT(glm::length(agent.Velocity()), 1.5f) << "a shove keeps the agent's speed";
    // One frame at 3.5 m/s covers about 0.06 m, so after a shove of 0.5 m at least 0.44 must
    // remain, whichever way the agent was heading.
    EXPECT_LT(agent.GetTransform().Position().x, before.x - 0.4f) << "and moves it";
    EXPECT_NEAR(agent.GetTransform().Position().y, 0.0f, 0.15f) << "on the mesh";
    ASSERT_GT(UntilAtRest(agent, 60 * 10), 0);
    // The destination was set once, at the top, so arriving shows that it outlived both the warp
    // and the outside moves.
    EXPECT_LT(Flat(agent.GetTransform().Position(), kGoal), 0.3f);
}

// --- Destinations off the mesh ---------------------------------------------------------------

struct OffMeshCase {
    const char* name;
    Vec3 target;
    Vec3 expected;  // where the agent should end up
    // Wide for the block, because which side the agent ends up on is left open.
    float tolerance;
};

// The expected points follow from that margin: the arena ends at x = 15, so 15 - 0.6 = 14.4, and
// the wall's face at 0.5 gives 0.5 + 0.6 = 1.1. The target inside the wall sits at x = 0.2, nearer
// the far face, so the agent has to walk round to that side.
TEST_F(NavigationTest, ADestinationOffTheMeshLeadsToTheNearestReachablePoint) {
    // The mesh keeps 0.6 m (the radius rounded up to cells) from edges and walls.
    const OffMeshCase cases[] = {
        {"past the arena's edge", {25, 0, 0}, {14.4f, 0, 0}, 0.35f},
        {"up in the air", {5, 6, 3}, {5, 0, 3}, 0.2f},
        {"inside the wall", {0.2f, 1, 2}, {1.1f, 0, 2}, 0.35f},
        // The block's top is mesh too, but cut off: the agent ends at its foot, beside it.
        {"on top of a block nobody can climb", {8, 1.5f, 8}, {8, 0, 8}, 3.2f},
    };
    Build();
    for (const OffMeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& agent = Spawn(kStart);
        // Off the mesh is not a failure as long as some mesh lies within the search range, so the
        // request is accepted.
        ASSERT_TRUE(agent.SetDestination(c.target));
        world.RunFor(15.0);
        const Vec3 end = agent.GetTransform().Position();
        EXPECT_LT(Flat(end, c.expected), c.tolerance);
        EXPECT_NEAR(end.y, 0.0f, 0.15f);
        EXPECT_LT(glm::length(agent.Velocity()), 0.05f);
        // Every case starts at the same spot and some share the ground they cross, so the agent is
        // removed and a step run before the next one appears.
        world.Destroy(agent.GetGameObject());
        world.Step();
    }
    NavMeshAgent& agent = Spawn(kStart);
    EXPECT_FALSE(agent.SetDestination({500, 0, 0})) << "far beyond any search";
    EXPECT_FALSE(agent.HasPath());
}

// --- Bad input -------------------------------------------------------------------------------

struct BadBuild {
    const char* name;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    engine::NavSettings settings;
    // A part of the expected error text, enough to tell one cause from another without fixing the
    // whole wording.
    const char* message;
};

// Changes one setting and keeps the other defaults, in a form that fits inside the table below.
engine::NavSettings WithCellSize(float cellSize) {
    engine::NavSettings s;
    s.cellSize = cellSize;
    return s;
}

TEST_F(NavigationTest, BadGeometryOrSettingsFailTheBuildWithTheReason) {
    // Four corners make index 3 the last valid one, so 4 is the first that is out of range. The
    // winding makes the triangles face up. The steep slope in the table faces up as well, rising
    // 17 m over 10, about 60 degrees, so it is refused for its angle alone.
    const std::vector<Vec3> quad{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    const BadBuild cases[] = {
        {"no triangles", quad, {}, {}, "no walkable geometry"},
        {"a partial triangle", quad, {0, 1, 2, 0}, {}, "not a whole number"},
        {"an index past the vertices", quad, {0, 1, 4}, {}, "refers to vertex 4"},
        {"a negative index", quad, {0, -1, 2}, {}, "refers to vertex -1"},
        {"a point at infinity", {{0, 0, 0}, {0, 0, INFINITY}, {1, 0, 0}}, {0, 1, 2}, {}, "not a finite point"},
        {"a zero cell size", quad, {0, 1, 2}, WithCellSize(0), "cellSize"},
        {"only a wall", {{0, 0, 0}, {0, 3, 0}, {10, 3, 0}, {10, 0, 0}}, {0, 1, 2, 0, 2, 3}, {}, "nothing walkable"},
        {"only a slope too steep",
         {{0, 0, 0}, {0, 0, 10}, {10, 17, 10}, {10, 17, 0}},
         {0, 1, 2, 0, 2, 3},
         {},
         "nothing walkable"},
    };
    // A good mesh comes first, so that finding none after each bad build shows that a failure also
    // discards the mesh that was there.
    Build();
    for (const BadBuild& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(world.Navigation().Build(c.vertices, c.triangles, c.settings, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(world.Navigation().HasMesh());
    }
    Build();  // a failed build leaves nothing in the way of the next
    EXPECT_TRUE(world.Navigation().HasMesh());
}

TEST_F(NavigationTest, ADestinationOffTheMeshIsLookedUpAfreshOnANewMesh) {
    // Past the standard arena's edge; on the larger field it is open ground between the boxes.
    const Vec3 target{25, 0, 8};
    Build();
    NavMeshAgent& first = Spawn(kStart, "First");
    // The same point is requested on both meshes. Here it is answered with a spot by the arena's
    // edge, and if that answer were reused after the rebuild, the second agent would stop some 10
    // m short.
    ASSERT_TRUE(first.SetDestination(target));
    ASSERT_GT(UntilAtRest(first), 0);
    EXPECT_LT(first.GetTransform().Position().x, 15.0f);
    first.SetEnabled(false);  // nobody resends a destination when the new mesh comes

    arena = test::NavArena::Field();
    // Builds over the existing mesh in the same world; nothing has to be cleared first.
    Build();
    NavMeshAgent& second = Spawn({-8, 0, 8}, "Second");
    ASSERT_TRUE(second.SetDestination(target));
    ASSERT_GT(UntilAtRest(second), 0);
    EXPECT_LT(Flat(second.GetTransform().Position(), target), 0.3f);
}

TEST_F(NavigationTest, WithoutAMeshAgentsStandStillWithOneErrorAndSetOffOnceItIsBuilt) {
    NavMeshAgent& a = Spawn(kStart, "A");
    NavMeshAgent& b = Spawn(kStart + Vec3(0, 0, 2), "B");
    EXPECT_FALSE(a.SetDestination(kGoal));  // remembered for when a mesh exists
    world.RunFor(1.0);
    // Two agents and a second of frames still give a single error, so the report is made once for
    // the world and not per agent or per frame.
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "no navigation mesh"));
    EXPECT_EQ(a.GetTransform().Position(), kStart);

    Build();
    // Agents that were waiting join the crowd during the build itself, before any step.
    EXPECT_EQ(world.Navigation().ActiveAgentCount(), 2);
    // Nobody asks again: the destination refused earlier is taken up now. The other agent never
    // had one and must stay near its start.
    ASSERT_GT(UntilAtRest(a), 0);
    EXPECT_LT(Flat(a.GetTransform().Position(), kGoal), 0.3f);
    EXPECT_LT(Flat(b.GetTransform().Position(), kStart + Vec3(0, 0, 2)), 0.3f);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
}

TEST_F(NavigationTest, AFullCrowdWarnsAndTheAgentLeftOutStandsStill) {
    engine::NavSettings settings;
    // The limit belongs to the mesh settings and takes effect with the build, so it has to be set
    // before it.
    settings.maxAgents = 2;
    Build(settings);
    Spawn(kStart, "A");
    Spawn(kStart + Vec3(0, 0, 2), "B");
    NavMeshAgent& extra = Spawn(kStart + Vec3(0, 0, 4), "C");
    // Places go in the order of spawning, so the third agent is the one left out. It exists as a
    // component but is not on the mesh, and its requests are refused.
    EXPECT_FALSE(extra.IsOnNavMesh());
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Warning, "crowd is full"));
    EXPECT_FALSE(extra.SetDestination(kGoal));
    world.RunFor(1.0);
    EXPECT_EQ(extra.GetTransform().Position(), kStart + Vec3(0, 0, 4));
}

// --- Scene loads -----------------------------------------------------------------------------

class NavigationSceneTest : public ::testing::Test {
protected:
    // Must be declared before root, which refers to a path held inside it; members are initialised
    // in the order they are declared.
    test::TempDir folder{"nav"};
    const std::filesystem::path& root = folder.Path();
    void SetUp() override { std::filesystem::create_directories(root / "scenes"); }
    // Pastes the settings in as raw JSON, starting on the file's second line. The stream is a
    // temporary that closes at the end of the statement, so the file is complete before a scene is
    // loaded from it.
    void Scene(const std::string& name, const std::string& settings) {
        std::ofstream(root / "scenes" / (name + ".json"))
            << "{\n  \"settings\": " << settings << ",\n  \"objects\": []\n}\n";
    }
};

TEST_F(NavigationSceneTest, ASceneLoadBuildsFromTheGeometrySourceWithTheScenesSettings) {
    Scene("Wide", R"({"navigation": {"agentRadius": 1.0, "maxAgents": 300}})");
    Scene("Typo", "{\"navigation\": {\n  \"agentRadius\": \"wide\"}}");
    Scene("Unknown", R"({"navigation": {"radius": 1.0}})");
    Scene("Menu", "{}");
    HeadlessWorld world(test::Options(root.string()));
    test::NavArena arena = test::NavArena::Standard();
    bool empty = false;
    // Called when a scene loads, and it reads arena and empty at that moment. Returning early
    // leaves both lists empty, which stands for a scene without walkable ground.
    world.Navigation().geometrySource = [&](std::vector<Vec3>& v, std::vector<int>& t) {
        if (empty) return;
        v = arena.vertices;
        t = arena.triangles;
    };

    ASSERT_TRUE(world.Scenes().LoadSceneNow("Wide"));
    EXPECT_TRUE(world.Navigation().HasMesh());
    EXPECT_EQ(world.Navigation().Settings().agentRadius, 1.0f);
    EXPECT_EQ(world.Navigation().Settings().maxAgents, 300);
    Vec3 nearest;
    ASSERT_TRUE(world.Navigation().FindNearestPoint({20, 0, 0}, {10, 2, 10}, nearest));
    // The arena ends at x = 15, and 15 - 1 = 14. The usual margin would give 14.4, outside the
    // tolerance, so this also shows that the scene's own radius was used.
    EXPECT_NEAR(nearest.x, 14.0f, 0.25f) << "the wider agent keeps 1 m from the edge";
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);

    // Bad settings refuse the scene like a bad field, and the one loaded stays with its mesh.
    EXPECT_FALSE(world.Scenes().LoadSceneNow("Typo"));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error,
                                     "Typo.json:3: (file): settings.navigation: \"agentRadius\" must be a number"));
    EXPECT_FALSE(world.Scenes().LoadSceneNow("Unknown"));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "unknown navigation setting \"radius\""));
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Wide");
    EXPECT_EQ(world.Navigation().Settings().agentRadius, 1.0f);
    EXPECT_TRUE(world.Navigation().HasMesh());

    // The refused scenes left errors behind; clearing them makes the count below speak for the
    // menu scene alone.
    world.Log().Clear();
    empty = true;
    // Loading succeeds without geometry, and the mesh of the scene before must go with that scene.
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Menu"));
    EXPECT_FALSE(world.Navigation().HasMesh());
    world.RunFor(0.5);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0) << "no mesh and no agents is not a fault";
}

}  // namespace
