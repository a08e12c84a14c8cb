// Navigation through our layer against the same work done with Recast and DetourCrowd directly.
// Each benchmark times both in the same iterations and reports layer, raw and their ratio.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "RawRecast.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/recast/NavMeshBuilder.h"
#include "tests/support/NavArena.h"

namespace {

using engine::Vec3;
using Clock = std::chrono::steady_clock;

// The crowd's field: 60 x 60 m with a dozen box obstacles.
const test::NavArena& Arena() {
    // Built on the first call and kept, so both benchmarks work on the same geometry and no timed
    // section pays for making it.
    static const test::NavArena arena = test::NavArena::Field();
    return arena;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes total seconds for each side and turns them into a mean per iteration, with scale
// converting to the named unit: 2 s over 1000 iterations with scale 1e6 reports 2000 us. The ratio
// comes from the totals, and is 0 when nothing was timed on the raw side.
void ReportRatio(benchmark::State& state, double layer, double raw, const char* unit, double scale) {
    const auto n = static_cast<double>(state.iterations());
    state.counters[std::string("layer_") + unit] = layer / n * scale;
    state.counters[std::string("raw_") + unit] = raw / n * scale;
    state.counters["ratio"] = raw > 0.0 ? layer / raw : 0.0;
}

// --- Build ---------------------------------------------------------------------------------

void BM_NavBuildArena(benchmark::State& state) {
    engine::WorldOptions options;
    options.echoLog = false;
    engine::World world(options);
    const test::NavArena& g = Arena();
    // One settings object serves both builds, so they differ only in the code that runs.
    const engine::NavSettings settings;
    double layer = 0.0, raw = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string error;
        if (!world.Navigation().Build(g.vertices, g.triangles, settings, &error)) state.SkipWithError(error.c_str());
        auto t1 = Clock::now();
        bench::RawRecastBuild(g.vertices, g.triangles, settings);
        auto t2 = Clock::now();
        layer += Seconds(t1 - t0);
        raw += Seconds(t2 - t1);
    }
    ReportRatio(state, layer, raw, "ms", 1e3);
}
BENCHMARK(BM_NavBuildArena)->Unit(benchmark::kMillisecond);

// --- 200 agents ----------------------------------------------------------------------------

constexpr int kAgents = 200;
constexpr int kLegFrames = 240;  // every 4 s the whole crowd turns round
constexpr float kDt = 1.0f / 60.0f;

// Ten columns 1.5 m apart and twenty rows 2.2 m apart: agent 0 stands at (-25, -22) and agent 199
// at (-11.5, 19.8) in x and z.
Vec3 Home(int i) {
    return {-25.0f + static_cast<float>(i % 10) * 1.5f, 0.0f, -22.0f + static_cast<float>(i / 10) * 2.2f};
}
// Exactly Home(i) negated, so agent 199 goes to (11.5, -19.8). Each straight line from home to
// away runs through the arena's centre, which makes the agents meet there.
Vec3 Away(int i) {
    return {25.0f - static_cast<float>(i % 10) * 1.5f, 0.0f, 22.0f - static_cast<float>(i / 10) * 2.2f};
}

void BM_NavCrowd200(benchmark::State& state) {
    engine::WorldOptions options;
    options.echoLog = false;
    engine::World world(options);
    const test::NavArena& g = Arena();
    std::string error;
    if (!world.Navigation().Build(g.vertices, g.triangles, {}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i) {
        auto& o = world.CreateObject("Agent");
        o.GetTransform().SetPosition(Home(i));
        agents.push_back(&o.AddComponent<engine::NavMeshAgent>());
    }

    // The same agents on a crowd of their own, over an identical mesh.
    engine::NavMeshPtr mesh = engine::BuildNavMesh(g.vertices, g.triangles, {}, &error);
    // The crowd keeps a plain pointer to the mesh, so mesh must outlive it. Its 256 slots leave
    // room for the 200 agents, and 2.0 is the largest agent radius it accepts.
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(256, 2.0f, mesh.get());
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    // Half-sizes of the search box: a target is matched to mesh within 1 m sideways and 2 m up or
    // down.
    const float extents[3] = {1, 2, 1};
    std::vector<int> ids;
    for (int i = 0; i < kAgents; ++i) {
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2.0f;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = 3.5f;
        // With a radius of 0.5 this looks for neighbours within 6 m, and the next line gives 15 m
        // for path optimisation.
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        const Vec3 at = Home(i);
        // Detour reads three consecutive floats from the address of x, so this relies on Vec3
        // storing x, y and z side by side. The returned index is what requestMoveTarget needs
        // later.
        ids.push_back(crowd->addAgent(&at.x, &p));
    }

    // Mode 0: the crowd walks out and back. Mode 1: every agent re-targets every frame toward a
    // point circling the arena, as the game's pursuers chase the player.
    const bool pursuit = state.range(0) == 1;
    long frame = 0;
    double layer = 0.0, raw = 0.0;
    for (auto _ : state) {
        if (pursuit) {
            // The angle grows by 0.3 radians a second, so on a 20 m circle the target moves at 6
            // m/s, faster than the raw agents' 3.5 m/s limit. A full lap takes about 21 s.
            const float angle = static_cast<float>(frame) * kDt * 0.3f;
            const Vec3 player{20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle)};
            auto t0 = Clock::now();
            for (engine::NavMeshAgent* a : agents) a->SetDestination(player);
            auto t1 = Clock::now();
            for (int id : ids) {
                dtPolyRef ref = 0;
                float onMesh[3];
                // Detour wants a polygon and a point on it, not a bare position, so the lookup is
                // part of the raw side's timed cost of re-targeting.
                query->findNearestPoly(&player.x, extents, crowd->getFilter(0), &ref, onMesh);
                crowd->requestMoveTarget(id, ref, onMesh);
            }
            auto t2 = Clock::now();
            layer += Seconds(t1 - t0);
            raw += Seconds(t2 - t1);
        } else if (frame % kLegFrames == 0) {
            // Frame 0 sends everyone away, frame 240 home and frame 480 away again. Frames between
            // these give no new targets and time only the step below.
            const bool out = (frame / kLegFrames) % 2 == 0;
            auto t0 = Clock::now();
            for (int i = 0; i < kAgents; ++i)
                agents[static_cast<std::size_t>(i)]->SetDestination(out ? Away(i) : Home(i));
            auto t1 = Clock::now();
            for (int i = 0; i < kAgents; ++i) {
                const Vec3 target = out ? Away(i) : Home(i);
                dtPolyRef ref = 0;
                float onMesh[3];
                query->findNearestPoly(&target.x, extents, crowd->getFilter(0), &ref, onMesh);
                crowd->requestMoveTarget(ids[static_cast<std::size_t>(i)], ref, onMesh);
            }
            auto t2 = Clock::now();
            layer += Seconds(t1 - t0);
            raw += Seconds(t2 - t1);
        }
        // The step's time is added to the same totals as any re-targeting above, so each side's
        // figure covers a whole frame. Both sides advance by the same kDt, once per iteration.
        auto t0 = Clock::now();
        world.Frame(kDt);
        auto t1 = Clock::now();
        crowd->update(kDt, nullptr);
        auto t2 = Clock::now();
        layer += Seconds(t1 - t0);
        raw += Seconds(t2 - t1);
        ++frame;
    }
    // One iteration is one frame, so these are microseconds per frame for the whole crowd, not per
    // agent.
    ReportRatio(state, layer, raw, "us", 1e6);
    // Runs before mesh is released at the end of the scope, as the crowd still refers to it.
    dtFreeCrowd(crowd);
}
// Registers mode 0 and mode 1 as separate runs. In mode 0 only one frame in 240 re-targets, so the
// long minimum time helps spread that cost over many frames.
BENCHMARK(BM_NavCrowd200)->ArgName("pursuit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

}  // namespace
