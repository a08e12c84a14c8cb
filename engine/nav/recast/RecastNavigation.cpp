#include "engine/nav/recast/RecastNavigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
namespace {

// An agent spawned a little above or beside the mesh still lands on it.
constexpr Vec3 kPlacementExtents{2.0f, 4.0f, 2.0f};
// Destinations are looked up near the target first, which is almost always enough and cheap
// enough to do for every agent every frame; only when nothing is there does a generous box
// (100 m across, 200 m tall) find the nearest mesh point, so a target inside a wall, past the
// arena's edge or up in the air still resolves. The crowd's partial path then ends at the
// reachable point nearest to it.
constexpr Vec3 kNearTargetExtents{1.0f, 2.0f, 1.0f};
constexpr Vec3 kDestinationExtents{50.0f, 100.0f, 50.0f};
// A destination that moved less than this is followed by stretching the current corridor instead
// of planning a new path, so agents chasing a moving target do not flood the path queue.
constexpr float kAdjustRange = 3.0f;
// Further than this from where the agent last put its object means someone else moved it.
constexpr float kOutsideMoveTolerance = 1e-3f;
// A shove shorter than this (a hit, a body pushed by physics) slides the agent along the mesh and
// keeps its speed and path; a longer jump is a teleport and places it afresh.
constexpr float kNudgeRange = 1.0f;
constexpr int kQueryNodes = 2048;
constexpr Vec3 kWarpExtents{2.0f, 4.0f, 2.0f};

}  // namespace

std::unique_ptr<Navigation> CreateNavigation(World& world) { return std::make_unique<RecastNavigation>(world); }

void RecastNavigation::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }
void RecastNavigation::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }

RecastNavigation::RecastNavigation(World& world) : Navigation(world) {}

RecastNavigation::~RecastNavigation() {
    for (NavMeshAgent* a : agents) {
        StateOf(*a).crowdIndex = -1;
        StateOf(*a).registered = false;
    }
}

bool RecastNavigation::Build(std::span<const Vec3> vertices, std::span<const int> triangles,
                             const NavSettings& newSettings, std::string* error) {
    Clear();
    reportedMissingMesh = false;
    settings = newSettings;
    std::string problem;
    NavMeshPtr built = BuildNavMesh(vertices, triangles, newSettings, &problem);
    if (built) {
        std::unique_ptr<dtNavMeshQuery, QueryDeleter> newQuery(dtAllocNavMeshQuery());
        std::unique_ptr<dtCrowd, CrowdDeleter> newCrowd(dtAllocCrowd());
        if (!newQuery || dtStatusFailed(newQuery->init(built.get(), kQueryNodes)))
            problem = "Detour could not set up mesh queries";
        else if (!newCrowd || !newCrowd->init(newSettings.maxAgents, newSettings.maxAgentRadius, built.get()))
            problem = "DetourCrowd could not set up the crowd";
        else {
            mesh = std::move(built);
            query = std::move(newQuery);
            crowd = std::move(newCrowd);
        }
    }
    if (!mesh) {
        meshProblem = problem;
        if (error) *error = problem;
        return false;
    }
    meshProblem.clear();
    for (NavMeshAgent* a : agents) Place(*a);
    return true;
}

void RecastNavigation::Clear() {
    for (NavMeshAgent* a : agents) StateOf(*a).crowdIndex = -1;
    crowd.reset();
    query.reset();
    mesh.reset();
    meshProblem = "no navigation mesh has been built";
}

bool RecastNavigation::FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const {
    if (!query) return false;
    dtPolyRef ref = 0;
    float found[3];
    const dtQueryFilter* filter = crowd->getFilter(0);
    if (dtStatusFailed(query->findNearestPoly(&point.x, &halfExtents.x, filter, &ref, found)) || !ref) return false;
    nearest = Vec3(found[0], found[1], found[2]);
    return true;
}

int RecastNavigation::ActiveAgentCount() const {
    return static_cast<int>(
        std::count_if(agents.begin(), agents.end(), [](const NavMeshAgent* a) { return StateOf(*a).crowdIndex >= 0; }));
}

// --- Agents --------------------------------------------------------------------------------

namespace {

dtCrowdAgentParams ParamsFor(const NavMeshAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.01f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, a.speed);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

}  // namespace

void RecastNavigation::Register(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (state.registered) return;
    state.registered = true;
    agents.push_back(&agent);
    Place(agent);
}

void RecastNavigation::Unregister(NavMeshAgent& agent) {
    if (!StateOf(agent).registered) return;
    Unplace(agent);
    StateOf(agent).registered = false;
    std::erase(agents, &agent);
}

void RecastNavigation::Place(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (!crowd || state.crowdIndex >= 0) return;
    Transform& transform = agent.GetTransform();
    const Vec3 position = transform.Position();
    Vec3 onMesh;
    if (!FindNearestPoint(position, kPlacementExtents, onMesh)) {
        world.Log().Warning("NavMeshAgent on '{}': no navigation mesh near ({}, {}, {}); it stands still",
                            agent.GetGameObject().Path(), position.x, position.y, position.z);
        return;
    }
    const dtCrowdAgentParams params = ParamsFor(agent);
    const int index = crowd->addAgent(&onMesh.x, &params);
    if (index < 0) {
        world.Log().Warning(
            "NavMeshAgent on '{}': the crowd is full ({} agents, the navigation setting maxAgents); "
            "it stands still",
            agent.GetGameObject().Path(), settings.maxAgents);
        return;
    }
    state.crowdIndex = index;
    transform.SetPosition(onMesh);
    state.lastWritten = onMesh;
    state.lastVersion = transform.Version();
    if (state.hasDestination) RequestDestination(agent);
}

void RecastNavigation::Unplace(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (state.crowdIndex < 0) return;
    if (crowd) crowd->removeAgent(state.crowdIndex);
    state.crowdIndex = -1;
}

bool RecastNavigation::Steer(NavMeshAgent& agent, Vec3 target) {
    NavAgentState& state = StateOf(agent);
    dtPolyRef ref = 0;
    float onMesh[3];
    const dtQueryFilter* filter = crowd->getFilter(0);
    if (dtStatusFailed(query->findNearestPoly(&target.x, &kNearTargetExtents.x, filter, &ref, onMesh)) || !ref)
        if (dtStatusFailed(query->findNearestPoly(&target.x, &kDestinationExtents.x, filter, &ref, onMesh)) || !ref)
            return false;
    state.destination = Vec3(onMesh[0], onMesh[1], onMesh[2]);
    state.hasDestination = true;

    dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
        dtVdist2DSqr(ag->targetPos, onMesh) < kAdjustRange * kAdjustRange &&
        ag->corridor.moveTargetPosition(onMesh, query.get(), filter) &&
        dtVdistSqr(ag->corridor.getTarget(), onMesh) < 1e-4f) {
        ag->targetRef = ag->corridor.getLastPoly();
        dtVcopy(ag->targetPos, onMesh);
        return true;
    }
    const bool pending = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    if (pending && ag->targetRef == ref) {
        dtVcopy(ag->targetPos, onMesh);  // the path being planned already ends in this polygon
        return true;
    }
    return crowd->requestMoveTarget(state.crowdIndex, ref, onMesh);
}

bool RecastNavigation::Warp(NavMeshAgent& agent, Vec3 position) {
    Vec3 onMesh;
    if (!FindNearestPoint(position, kWarpExtents, onMesh)) return false;
    Unplace(agent);
    agent.GetTransform().SetPosition(onMesh);
    Place(agent);
    return StateOf(agent).crowdIndex >= 0;
}

void RecastNavigation::ResetPath(NavMeshAgent& agent) { crowd->resetMoveTarget(StateOf(agent).crowdIndex); }

Vec3 RecastNavigation::Velocity(const NavMeshAgent& agent) const {
    const float* v = crowd->getAgent(StateOf(agent).crowdIndex)->vel;
    return Vec3(v[0], v[1], v[2]);
}

float RecastNavigation::RemainingDistance(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowd->getAgent(StateOf(agent).crowdIndex);
    if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
        ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY)
        return 0.0f;
    float distance = 0.0f;
    const float* from = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        distance += dtVdist(from, &ag->cornerVerts[3 * i]);
        from = &ag->cornerVerts[3 * i];
    }
    // The corners cover only the next few turns; past them, count the straight line to the end.
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        distance += dtVdist(from, ag->targetPos);
    return distance;
}

bool RecastNavigation::HasPath(const NavMeshAgent& agent) const {
    return crowd->getAgent(StateOf(agent).crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool RecastNavigation::PathPending(const NavMeshAgent& agent) const {
    const unsigned char state = crowd->getAgent(StateOf(agent).crowdIndex)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// --- The frame -----------------------------------------------------------------------------

void RecastNavigation::AfterUpdate(float dt) {
    if (!crowd) {
        if (!agents.empty() && !reportedMissingMesh) {
            reportedMissingMesh = true;
            world.Log().Error("Navigation: {}; {} agent(s) stand still (first: '{}')", meshProblem, agents.size(),
                              agents.front()->GetGameObject().Path());
        }
        return;
    }
    if (dt <= 0.0f) return;

    for (std::size_t i = 0; i < agents.size(); ++i) {
        NavMeshAgent& a = *agents[i];
        NavAgentState& state = StateOf(a);
        if (state.crowdIndex < 0) continue;
        Transform& transform = a.GetTransform();
        if (transform.Version() != state.lastVersion) {
            state.lastVersion = transform.Version();
            const Vec3 p = transform.Position();
            const float moved = glm::length(p - state.lastWritten);
            if (moved > kNudgeRange) {
                a.Warp(p);
            } else if (moved > kOutsideMoveTolerance) {
                dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
                ag->corridor.movePosition(&p.x, query.get(), crowd->getFilter(0));
                dtVcopy(ag->npos, ag->corridor.getPos());
            }
        }
        if (state.crowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
        ag->params.radius = std::max(0.01f, a.radius);
        ag->params.height = std::max(0.01f, a.height);
        ag->params.maxAcceleration = std::max(0.0f, a.acceleration);
        ag->params.collisionQueryRange = ag->params.radius * 12.0f;
        ag->params.pathOptimizationRange = ag->params.radius * 30.0f;
        float maxSpeed = std::max(0.0f, a.speed);
        if (a.isStopped) {
            maxSpeed = 0.0f;
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            const float left = a.RemainingDistance() - std::max(0.0f, a.stoppingDistance);
            if (left <= 0.0f) maxSpeed = 0.0f;
            // The speed from which the agent's own deceleration halts it exactly at the stopping distance.
            else if (a.autoBraking) maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * ag->params.maxAcceleration * left));
        }
        ag->params.maxSpeed = maxSpeed;
    }

    crowd->update(dt, nullptr);

    for (NavMeshAgent* a : agents) {
        const int index = StateOf(*a).crowdIndex;
        if (index < 0) continue;
        const dtCrowdAgent* ag = crowd->getAgent(index);
        WritePose(*a, Vec3(ag->npos[0], ag->npos[1], ag->npos[2]), Vec3(ag->vel[0], ag->vel[1], ag->vel[2]), dt);
    }
}

}  // namespace engine
