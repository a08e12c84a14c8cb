/*
 * Moves agents over a navigation mesh with DetourCrowd. Build and Load both call Clear, make a
 * mesh and pass it to Adopt, which installs mesh, query and crowd together and places the agents
 * already registered. AfterUpdate then runs each frame in a fixed order: take in moves made from
 * outside, refresh the crowd's parameters, step the crowd, write the poses back. An agent can be
 * registered without being in the crowd, which a crowdIndex of -1 shows. Steer, ResetPath and the
 * path getters use that index unchecked, so they need a placed agent.
 */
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
#include "engine/nav/CrowdRules.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
namespace {

using namespace crowd;

// TargetOf casts Detour's state straight to Target, so the numbers must agree.
static_assert(static_cast<int>(Target::None) == DT_CROWDAGENT_TARGET_NONE &&
              static_cast<int>(Target::Failed) == DT_CROWDAGENT_TARGET_FAILED &&
              static_cast<int>(Target::Valid) == DT_CROWDAGENT_TARGET_VALID &&
              static_cast<int>(Target::Requesting) == DT_CROWDAGENT_TARGET_REQUESTING &&
              static_cast<int>(Target::WaitingForQueue) == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE &&
              static_cast<int>(Target::WaitingForPath) == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH &&
              static_cast<int>(Target::Velocity) == DT_CROWDAGENT_TARGET_VELOCITY);
// updateFlags are copied to Detour bit for bit, with no translation.
static_assert(kAnticipateTurns == DT_CROWD_ANTICIPATE_TURNS && kObstacleAvoidance == DT_CROWD_OBSTACLE_AVOIDANCE &&
              kSeparation == DT_CROWD_SEPARATION && kOptimizeVisibility == DT_CROWD_OPTIMIZE_VIS &&
              kOptimizeTopology == DT_CROWD_OPTIMIZE_TOPO);
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "the last lookup keeps a polygon reference in 32 bits");

// A destination that moved less than this is followed by stretching the current corridor instead
// of planning a new path, so agents chasing a moving target do not flood the path queue.
constexpr float kAdjustRange = 3.0f;

Target TargetOf(const dtCrowdAgent* ag) { return static_cast<Target>(ag->targetState); }

}  // namespace

std::unique_ptr<Navigation> CreateNavigation(World& world) { return std::make_unique<RecastNavigation>(world); }

void RecastNavigation::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }
void RecastNavigation::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }

RecastNavigation::RecastNavigation(World& world) : Navigation(world) {}

// Agents can outlive this object. Resetting their state makes a later Unregister return at once
// and leaves no index into a crowd that is gone.
RecastNavigation::~RecastNavigation() {
    for (NavMeshAgent* a : agents) {
        StateOf(*a).crowdIndex = -1;
        StateOf(*a).registered = false;
    }
}

// The old mesh is dropped before the new one is built, so a failed build leaves no mesh at all.
bool RecastNavigation::Build(std::span<const Vec3> vertices, std::span<const int> triangles,
                             const NavSettings& newSettings, std::string* error) {
    Clear();
    // Kept locally so the reason reaches meshProblem even when the caller passes no error string.
    std::string problem;
    NavMeshPtr built = BuildNavMesh(vertices, triangles, newSettings, &problem);
    return Adopt(std::move(built), newSettings, std::move(problem), error);
}

bool RecastNavigation::Load(const NavTileSet& set, const NavSettings& newSettings, std::string* error) {
    Clear();
    std::string problem;
    NavMeshPtr loaded = LoadNavMesh(set, &problem);
    return Adopt(std::move(loaded), newSettings, std::move(problem), error);
}

std::string RecastNavigation::ExportTileSet() const { return mesh ? ExportNavMesh(*mesh) : std::string(); }

// Expects Clear to have run. A null mesh arrives with its reason in problem; a failure to set up
// the query or crowd replaces that text.
bool RecastNavigation::Adopt(NavMeshPtr built, const NavSettings& newSettings, std::string problem,
                             std::string* error) {
    // Lets AfterUpdate report once more if this mesh fails as well.
    reportedMissingMesh = false;
    settings = newSettings;
    if (built) {
        // Query and crowd stay in locals until both are ready, so the members are never left half
        // set. On failure they are destroyed before the mesh they point to.
        std::unique_ptr<dtNavMeshQuery, QueryDeleter> newQuery(dtAllocNavMeshQuery());
        std::unique_ptr<dtCrowd, CrowdDeleter> newCrowd(dtAllocCrowd());
        if (!newQuery || dtStatusFailed(newQuery->init(built.get(), kQueryNodes)))
            problem = "Detour could not set up mesh queries";
        else if (!newCrowd || !newCrowd->init(newSettings.maxAgents, newSettings.maxAgentRadius, built.get()))
            problem = "DetourCrowd could not set up the crowd";
        else {
            // Copies the full-quality slot and changes just the sampling pattern, so both slots
            // weigh velocities alike and differ in how many they try.
            dtObstacleAvoidanceParams coarse = *newCrowd->getObstacleAvoidanceParams(kFullAvoidanceSlot);
            coarse.adaptiveDivs = kCoarseAvoidance.divisions;
            coarse.adaptiveRings = kCoarseAvoidance.rings;
            coarse.adaptiveDepth = kCoarseAvoidance.depth;
            newCrowd->setObstacleAvoidanceParams(kCoarseAvoidanceSlot, &coarse);
            mesh = std::move(built);
            query = std::move(newQuery);
            crowd = std::move(newCrowd);
        }
    }
    // Clear left mesh null, so it is set here only if everything above succeeded.
    if (!mesh) {
        meshProblem = problem;
        if (error) *error = problem;
        return false;
    }
    meshProblem.clear();
    // Agents registered before there was a mesh enter the crowd now, and those with a destination
    // ask for a route again.
    for (NavMeshAgent* a : agents) Place(*a);
    return true;
}

void RecastNavigation::Clear() {
    // Place skips agents with an index of 0 or more, so stale indices would keep them out of the
    // next crowd. Registration and destinations are kept.
    for (NavMeshAgent* a : agents) StateOf(*a).crowdIndex = -1;
    // Crowd and query hold plain pointers to the mesh, so the mesh goes last.
    crowd.reset();
    query.reset();
    mesh.reset();
    // The remembered polygon reference belongs to the old mesh; the same target asked for again
    // must be searched afresh.
    lookup = {};
    meshProblem = "no navigation mesh has been built";
}

// Searches a box reaching halfExtents to each side: (2, 4, 2) covers 4 units in x and z and 8 in
// height. On failure nearest is left untouched.
bool RecastNavigation::FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const {
    if (!query) return false;
    dtPolyRef ref = 0;
    float found[3];
    // Testing query is enough, since Adopt and Clear set and reset the crowd along with it.
    const dtQueryFilter* filter = crowd->getFilter(0);
    // Detour reports success with a zero reference when the box holds no polygon, so both are
    // checked.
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

dtCrowdAgentParams ToDetour(const AgentParams& a) {
    dtCrowdAgentParams p{};
    p.radius = a.radius;
    p.height = a.height;
    p.maxAcceleration = a.maxAcceleration;
    p.maxSpeed = a.maxSpeed;
    p.collisionQueryRange = a.collisionQueryRange;
    p.pathOptimizationRange = a.pathOptimizationRange;
    p.separationWeight = a.separationWeight;
    p.updateFlags = a.updateFlags;
    p.obstacleAvoidanceType = a.obstacleAvoidanceType;
    p.queryFilterType = a.queryFilterType;
    return p;
}

}  // namespace

// Registering twice does nothing. If Place finds no mesh or no room, the agent stays in the list,
// so the next Adopt tries it again.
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

// Puts a registered agent into the crowd at the nearest mesh point. Does nothing without a crowd
// or if the agent is already in it.
void RecastNavigation::Place(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (!crowd || state.crowdIndex >= 0) return;
    Transform& transform = agent.GetTransform();
    const Vec3 position = transform.Position();
    Vec3 onMesh;
    if (!FindNearestPoint(position, kPlacementExtents, onMesh)) {
        WarnNoMeshNear(world, agent, position);
        return;
    }
    const dtCrowdAgentParams params = ToDetour(ParamsFor(agent));
    // The result is negative when all of the crowd's slots are in use.
    const int index = crowd->addAgent(&onMesh.x, &params);
    if (index < 0) {
        WarnCrowdFull(world, agent, settings.maxAgents);
        return;
    }
    state.crowdIndex = index;
    transform.SetPosition(onMesh);
    state.lastWritten = onMesh;
    // Read after SetPosition, so AfterUpdate does not take this write for a move from outside.
    state.lastVersion = transform.Version();
    // The destination outlives removal from the crowd, so a warped agent or one on a new mesh sets
    // off again. This needs crowdIndex to be set already.
    if (state.hasDestination) RequestDestination(agent);
}

// Leaves registered and the destination alone, which is what lets Warp remove and re-add an agent.
void RecastNavigation::Unplace(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (state.crowdIndex < 0) return;
    if (crowd) crowd->removeAgent(state.crowdIndex);
    state.crowdIndex = -1;
}

bool RecastNavigation::Steer(NavMeshAgent& agent, Vec3 target) {
    NavAgentState& state = StateOf(agent);
    const dtQueryFilter* filter = crowd->getFilter(0);
    // Remembers the last target's search, so a group sent to one point searches once. A miss is
    // remembered too, as a zero reference.
    if (!lookup.valid || lookup.target != target) {
        dtPolyRef ref = 0;
        float found[3] = {};
        // The second box is searched only if the first one fails or holds no polygon.
        if (dtStatusFailed(query->findNearestPoly(&target.x, &kNearTargetExtents.x, filter, &ref, found)) || !ref)
            if (dtStatusFailed(query->findNearestPoly(&target.x, &kDestinationExtents.x, filter, &ref, found))) ref = 0;
        lookup = {true, target, ref, Vec3(found[0], found[1], found[2])};
    }
    if (!lookup.ref) return false;
    const dtPolyRef ref = lookup.ref;
    const float onMesh[3] = {lookup.onMesh.x, lookup.onMesh.y, lookup.onMesh.z};
    // Stores the point on the mesh rather than the one asked for, so that Place can request it
    // again later.
    state.destination = lookup.onMesh;
    state.hasDestination = true;

    dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
    // Stretches the current path for a short move: 2 units gives 4 < 9 and qualifies, while
    // exactly 3 gives 9 and does not. moveTargetPosition slides along the surface and can stop at
    // a wall, so the last test demands that it ended within 0.01 of the goal. Otherwise a new path
    // is requested.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
        dtVdist2DSqr(ag->targetPos, onMesh) < kAdjustRange * kAdjustRange &&
        ag->corridor.moveTargetPosition(onMesh, query.get(), filter) &&
        dtVdistSqr(ag->corridor.getTarget(), onMesh) < 1e-4f) {
        // The slide may have ended in another polygon than before, so reference and position are
        // updated together.
        ag->targetRef = ag->corridor.getLastPoly();
        dtVcopy(ag->targetPos, onMesh);
        return true;
    }
    // A new request would restart the planning, and a target that moves each frame could keep it
    // from ever finishing.
    if (Pending(TargetOf(ag)) && ag->targetRef == ref) {
        dtVcopy(ag->targetPos, onMesh);  // the path being planned already ends in this polygon
        return true;
    }
    // This just records the request; the path is planned during later crowd updates.
    return crowd->requestMoveTarget(state.crowdIndex, ref, onMesh);
}

// The search comes before Unplace, so a warp to a point off the mesh leaves the agent where it
// was. Re-adding drops the old corridor and velocity, and the result is false if Place could not
// put the agent back.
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
    if (Aimless(TargetOf(ag))) return 0.0f;
    // The crowd keeps just the next few corners, so the last one is the destination only when
    // flagged as the end. Testing ncorners first avoids reading index -1.
    const bool lastIsEnd = ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
    return PathLength(ag->npos, ag->cornerVerts, ag->ncorners, lastIsEnd, ag->targetPos);
}

// True only once a path is in use; while one is still being planned, PathPending answers instead.
bool RecastNavigation::HasPath(const NavMeshAgent& agent) const {
    return TargetOf(crowd->getAgent(StateOf(agent).crowdIndex)) == Target::Valid;
}

bool RecastNavigation::PathPending(const NavMeshAgent& agent) const {
    return Pending(TargetOf(crowd->getAgent(StateOf(agent).crowdIndex)));
}

// --- The frame -----------------------------------------------------------------------------

void RecastNavigation::AfterUpdate(float dt) {
    // Without a crowd the problem is reported once, and only if agents are waiting; Adopt re-arms
    // the report.
    if (!crowd) {
        if (!agents.empty() && !reportedMissingMesh) {
            reportedMissingMesh = true;
            ReportNoMesh(world, meshProblem, agents.size(), *agents.front());
        }
        return;
    }
    // A frame with no elapsed time changes nothing, and since lastVersion is untouched, outside
    // moves are picked up by the next real step.
    if (dt <= 0.0f) return;

    const int placed = ActiveAgentCount();
    for (std::size_t i = 0; i < agents.size(); ++i) {
        NavMeshAgent& a = *agents[i];
        NavAgentState& state = StateOf(a);
        if (state.crowdIndex < 0) continue;
        Transform& transform = a.GetTransform();
        // The version shows that something else wrote the transform, and the distance from the
        // last written position decides what to do. A long move warps, a shorter one slides the
        // corridor along the mesh and keeps the path, and one within the tolerance leaves the
        // crowd's position alone.
        if (transform.Version() != state.lastVersion) {
            state.lastVersion = transform.Version();
            const Vec3 p = transform.Position();
            const float moved = glm::length(p - state.lastWritten);
            if (moved > kNudgeRange) {
                a.Warp(p);
            } else if (moved > kOutsideMoveTolerance) {
                dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
                ag->corridor.movePosition(&p.x, query.get(), crowd->getFilter(0));
                // The crowd steps from npos, so it must follow the corridor, which may have
                // stopped short of p at a mesh edge.
                dtVcopy(ag->npos, ag->corridor.getPos());
            }
        }
        // Tested again because the warp above can leave the agent outside the crowd.
        if (state.crowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(state.crowdIndex);
        // Rebuilt each frame, so changes to the component take effect in the coming step.
        // FrameSpeed must come before ApplyCare, which is given the resulting speed.
        AgentParams params = ParamsFor(a);
        params.maxSpeed = FrameSpeed(a, params.maxAcceleration, TargetOf(ag) == Target::Valid);
        ApplyCare(params, CareFor(Vec3(ag->npos[0], ag->npos[1], ag->npos[2]), placed, Focus()), params.maxSpeed,
                  crowdUpdates, state.crowdIndex);
        ag->params.radius = params.radius;
        ag->params.height = params.height;
        ag->params.maxAcceleration = params.maxAcceleration;
        ag->params.collisionQueryRange = params.collisionQueryRange;
        ag->params.pathOptimizationRange = params.pathOptimizationRange;
        ag->params.maxSpeed = params.maxSpeed;
        ag->params.updateFlags = params.updateFlags;
        ag->params.obstacleAvoidanceType = params.obstacleAvoidanceType;
    }

    // One call steps all agents together, so the parameters of each must be in place first; hence
    // the separate loops before and after.
    crowd->update(dt, nullptr);
    ++crowdUpdates;

    for (NavMeshAgent* a : agents) {
        const int index = StateOf(*a).crowdIndex;
        if (index < 0) continue;
        // Read after the step, so the pose gets this frame's position and velocity.
        const dtCrowdAgent* ag = crowd->getAgent(index);
        WritePose(*a, Vec3(ag->npos[0], ag->npos[1], ag->npos[2]), Vec3(ag->vel[0], ag->vel[1], ag->vel[2]), dt);
    }
}

}  // namespace engine
