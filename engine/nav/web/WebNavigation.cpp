/*
 * Keeps a navigation mesh and its crowd behind one bridge handle, and a local copy of each crowd
 * slot's state to answer from. Build and Load both clear the old mesh, create tiles, set up the
 * query and crowd in EndBuild, and end in Finish, which sizes the slot arrays and places the
 * waiting agents. An agent's crowdIndex selects its entry in both crowdStates and slots, and is -1
 * while it is outside the crowd. Each frame AfterUpdate passes outside moves, postponed targets
 * and parameters to the crowd, steps it once, then writes the new poses back.
 */
#include "engine/nav/web/WebNavigation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavBuildPlan.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
namespace {

using namespace crowd;
using web::WebCrowdState;

// Single points rely on this too: &point.x is handed over as the first of three floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "the bridge reads the vertex span as packed floats");
// updateFlags and obstacleAvoidanceType are single bytes side by side. Reordering or widening a
// field would still compile in C++ but shift what the script reads, so the layout is pinned here.
static_assert(sizeof(AgentParams) == 8 * 4 && offsetof(AgentParams, updateFlags) == 28 &&
                  offsetof(AgentParams, obstacleAvoidanceType) == 29 && offsetof(AgentParams, queryFilterType) == 30,
              "RecastBridge.js reads crowd::AgentParams at these offsets");
static_assert(sizeof(NavTileConfig) == 23 * 4, "RecastBridge.js reads NavTileConfig as 23 four-byte fields");

// The module has no calls to stretch a path corridor to a moved target (DetourCrowd's
// moveTargetPosition), so a chase re-plans: at once when the destination has moved further than
// this from the target last sent, else once it has been this long since that request.
constexpr float kReplanRange = 1.0f;      // m, across the ground
constexpr double kReplanInterval = 0.25;  // s

// Height is left out, so a target that only rises or drops counts as unmoved: (0, 0, 0) to (3, 7,
// 4) gives 5.
float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.0f, a.z - b.z)); }

Vec3 ToVec3(const float* v) { return Vec3(v[0], v[1], v[2]); }

}  // namespace

std::unique_ptr<Navigation> CreateNavigation(World& world) { return std::make_unique<WebNavigation>(world); }

// The context is opened once and lasts as long as the backend. Clear empties it without closing
// it, so the same handle serves one mesh after another.
WebNavigation::WebNavigation(World& world) : Navigation(world), handle(horde_nav_open()) {}

// Agents may outlive the backend, so they are told they hold no slot and are not registered. They
// are not removed from the crowd one by one, since the whole context closes next.
WebNavigation::~WebNavigation() {
    for (NavMeshAgent* a : agents) {
        StateOf(*a).crowdIndex = -1;
        StateOf(*a).registered = false;
    }
    horde_nav_close(handle);
}

// --- The mesh ------------------------------------------------------------------------------

bool WebNavigation::Build(std::span<const Vec3> vertices, std::span<const int> triangles,
                          const NavSettings& newSettings, std::string* error) {
    // Clear comes first because it takes every agent out of its old slot while leaving it in the
    // list, ready for Finish to place it on the new mesh.
    Clear();
    settings = newSettings;
    std::string problem;
    NavBuildPlan plan;
    // The mesh is only attempted when planning succeeds. Whichever of the two fails leaves its
    // reason in problem.
    const bool ok = PlanNavBuild(vertices, triangles, newSettings, plan, &problem) &&
                    BuildMesh(plan, vertices, triangles, problem);
    return Finish(ok, newSettings, problem, error);
}

bool WebNavigation::Load(const NavTileSet& set, const NavSettings& newSettings, std::string* error) {
    Clear();
    settings = newSettings;
    std::string problem;
    // LoadMesh runs as an argument, before the body of Finish. As problem is passed by reference,
    // Finish sees the text LoadMesh wrote.
    return Finish(LoadMesh(set, problem), newSettings, problem, error);
}

bool WebNavigation::Finish(bool ok, const NavSettings& newSettings, const std::string& problem, std::string* error) {
    // Lets AfterUpdate report a missing mesh once more, now with this attempt's reason.
    reportedMissingMesh = false;
    if (!ok) {
        // A failure partway can leave tiles in the module, so they are dropped. meshReady is
        // already false from the caller's Clear.
        horde_nav_clear(handle);
        meshProblem = problem;
        if (error) *error = problem;
        return false;
    }
    // This has to be set, and both arrays sized, before the loop below: Place returns at once
    // without a ready mesh and writes to the arrays at the index the crowd gives it.
    meshReady = true;
    meshProblem.clear();
    const auto slotCount = static_cast<std::size_t>(newSettings.maxAgents);
    crowdStates.assign(slotCount, WebCrowdState{});
    slots.assign(slotCount, Slot{});
    for (NavMeshAgent* a : agents) Place(*a);
    return true;
}

bool WebNavigation::LoadMesh(const NavTileSet& set, std::string& problem) {
    static_assert(sizeof(NavMeshParams) == 7 * 4, "RecastBridge.js reads NavMeshParams as seven four-byte fields");
    if (!horde_nav_begin_load(handle, &set.params)) {
        problem = "Detour refused the mesh's parameters";
        return false;
    }
    for (std::size_t i = 0; i < set.tiles.size(); ++i)
        if (!horde_nav_load_tile(handle, set.tiles[i].data.data(), static_cast<int>(set.tiles[i].data.size()),
                                 set.tiles[i].ref)) {
            problem = fmt::format("Detour refused tile {}", i);
            return false;
        }
    return EndBuild(problem);
}

// Gives an empty string without a mesh or when the export reports no bytes. The size is fetched
// first so that the buffer can be allocated on this side. A negative size is raised to 0, since
// the cast to size_t would turn it into a huge length.
std::string WebNavigation::ExportTileSet() const {
    if (!meshReady) return {};
    const int size = horde_nav_export(handle);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0) horde_nav_export_copy(handle, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

bool WebNavigation::BuildMesh(const NavBuildPlan& plan, std::span<const Vec3> vertices, std::span<const int> triangles,
                              std::string& problem) {
    // Three indices make a triangle, so 36 indices are passed as a count of 12.
    horde_nav_begin_build(handle, &vertices.data()->x, static_cast<int>(vertices.size()), triangles.data(),
                          static_cast<int>(triangles.size() / 3), plan.areas.data(), kNavWalkableArea,
                          kNavWalkableFlag);
    // Recast's pipeline for one tile, as the native builder runs it; false with the reason.
    auto tile = [&](const NavTileConfig& config, int tx, int tz, bool& built) {
        int detail = 0;
        char recastError[256] = {};
        const int status = horde_nav_build_tile(handle, &config, tx, tz, plan.tiled ? 1 : 0, settings.agentHeight,
                                                settings.agentRadius, settings.agentMaxClimb, &detail, recastError,
                                                sizeof recastError);
        // An empty tile returns true with built false: it is no error, and the grid carries on
        // without it.
        built = status == web::kTileBuilt;
        switch (status) {
            case web::kTileBuilt:
            case web::kTileEmpty: return true;
            case web::kTileStepFailed: problem = NavStepFailure(static_cast<NavStep>(detail), recastError); break;
            case web::kTileTooManyVertices: problem = NavTooManyTileVertices(detail); break;
            case web::kTilePackFailed: problem = kNavPackFailure; break;
            // Takes in kTileLoadFailed and any status not listed above.
            default:
                problem = plan.tiled ? fmt::format("Detour could not add tile ({}, {})", tx, tz)
                                     : "Detour could not load the tile";
        }
        return false;
    };

    bool any = false;
    if (!plan.tiled) {
        // The single tile reports straight into any, so an empty one ends in the nothing-walkable
        // failure below.
        if (!tile(plan.Solo(), 0, 0, any)) return false;
    } else {
        // The tiled mesh must exist before a tile can be added to it, and the plan's limits are
        // fixed here.
        if (!horde_nav_init_tiled(handle, plan.bmin, plan.tileWidth, plan.maxTiles, plan.maxPolys)) {
            problem = "Detour could not set up the tiled mesh";
            return false;
        }
        for (int tz = 0; tz < plan.tilesZ; ++tz)
            for (int tx = 0; tx < plan.tilesX; ++tx) {
                bool built = false;
                // One failed tile abandons the whole build. Finish then clears the tiles already
                // added.
                if (!tile(plan.Tile(tx, tz), tx, tz, built)) return false;
                any |= built;
            }
    }
    if (!any) {
        problem = kNavNothingWalkable;
        return false;
    }
    return EndBuild(problem);
}

// The last step of both Build and Load. It reads the settings member, not an argument, so the
// callers must store the new settings before they get here.
bool WebNavigation::EndBuild(std::string& problem) {
    switch (horde_nav_end_build(handle, settings.maxAgents, settings.maxAgentRadius, kQueryNodes, kCoarseAvoidanceSlot,
                                kCoarseAvoidance.divisions, kCoarseAvoidance.rings, kCoarseAvoidance.depth)) {
        case 0: return true;
        case 1: problem = "Detour could not set up mesh queries"; return false;
        default: problem = "DetourCrowd could not set up the crowd"; return false;
    }
}

// Agents stay registered and keep their destinations; they only lose their slots. The lookup has
// to go because its polygon reference belongs to the old mesh. The clock runs on.
void WebNavigation::Clear() {
    for (NavMeshAgent* a : agents) StateOf(*a).crowdIndex = -1;
    horde_nav_clear(handle);
    meshReady = false;
    lookup = {};
    crowdStates.clear();
    slots.clear();
    meshProblem = "no navigation mesh has been built";
}

// A reference of 0 means nothing was found within the box; nearest is then left as it was.
bool WebNavigation::FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const {
    if (!meshReady) return false;
    float found[3];
    if (!horde_nav_nearest(handle, &point.x, &halfExtents.x, found)) return false;
    nearest = ToVec3(found);
    return true;
}

int WebNavigation::ActiveAgentCount() const {
    return static_cast<int>(
        std::count_if(agents.begin(), agents.end(), [](const NavMeshAgent* a) { return StateOf(*a).crowdIndex >= 0; }));
}

// --- Agents --------------------------------------------------------------------------------

const WebCrowdState& WebNavigation::CrowdState(const NavMeshAgent& agent) const {
    // The agent must be in the crowd: an index of -1 would become a huge one in the cast. Steer,
    // Request, Teleport and ResetPath index the arrays in the same unchecked way. The reference
    // dies when Clear or Finish refills the array.
    return crowdStates[static_cast<std::size_t>(StateOf(agent).crowdIndex)];
}

Target WebNavigation::TargetOf(const NavMeshAgent& agent) const {
    return static_cast<Target>(CrowdState(agent).targetState);
}

// The agent joins the list even when Place finds no mesh or no free slot, so the next successful
// build or load tries it again. The flag keeps a repeated call from listing it twice.
void WebNavigation::Register(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (state.registered) return;
    state.registered = true;
    agents.push_back(&agent);
    Place(agent);
}

void WebNavigation::Unregister(NavMeshAgent& agent) {
    if (!StateOf(agent).registered) return;
    Unplace(agent);
    StateOf(agent).registered = false;
    std::erase(agents, &agent);
}

void WebNavigation::Place(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (!meshReady || state.crowdIndex >= 0) return;
    Transform& transform = agent.GetTransform();
    const Vec3 position = transform.Position();
    Vec3 onMesh;
    if (!FindNearestPoint(position, kPlacementExtents, onMesh)) {
        WarnNoMeshNear(world, agent, position);
        return;
    }
    const AgentParams params = ParamsFor(agent);
    WebCrowdState placed{};
    const int index = horde_nav_add_agent(handle, &onMesh.x, &params, &placed);
    if (index < 0) {
        WarnCrowdFull(world, agent, settings.maxAgents);
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    crowdStates[slot] = placed;
    // Slots are reused, so the previous agent's request must not be taken for this one's.
    slots[slot] = Slot{};
    state.crowdIndex = index;
    transform.SetPosition(onMesh);
    // Recorded after SetPosition, so that AfterUpdate does not mistake this snap onto the mesh for
    // a move made from outside.
    state.lastWritten = onMesh;
    state.lastVersion = transform.Version();
    // A destination set earlier, perhaps on a previous mesh, is asked for again from the new slot.
    if (state.hasDestination) RequestDestination(agent);
}

void WebNavigation::Unplace(NavMeshAgent& agent) {
    NavAgentState& state = StateOf(agent);
    if (state.crowdIndex < 0) return;
    if (meshReady) horde_nav_remove_agent(handle, state.crowdIndex);
    state.crowdIndex = -1;
}

// Returns false when no mesh is near the target, and then leaves the agent's earlier destination
// and path alone.
bool WebNavigation::Steer(NavMeshAgent& agent, Vec3 target) {
    NavAgentState& state = StateOf(agent);
    // Failed lookups are kept as well, so an unreachable point asked for repeatedly is searched
    // for only once until the target changes.
    if (!lookup.valid || lookup.target != target) {
        float onMesh[3];
        std::uint32_t ref = horde_nav_nearest(handle, &target.x, &kNearTargetExtents.x, onMesh);
        if (!ref) ref = horde_nav_nearest(handle, &target.x, &kDestinationExtents.x, onMesh);
        lookup = {true, target, ref, ToVec3(onMesh)};
    }
    if (!lookup.ref) return false;
    const Vec3 onMesh = lookup.onMesh;
    state.destination = onMesh;
    state.hasDestination = true;

    Slot& slot = slots[static_cast<std::size_t>(state.crowdIndex)];
    const Target current = TargetOf(agent);
    // The distance is measured from the target last sent, not the last one asked for, so small
    // steps add up: with steps of 0.3 m, the fourth is 1.2 m away and goes out at once.
    if ((current == Target::Valid || Pending(current)) && FlatDistance(onMesh, slot.requested) <= kReplanRange) {
        // Near the target the crowd is already heading for: keep that path for now, and send
        // this one when the re-planning interval is up (AfterUpdate) if nothing newer comes.
        slot.stale = onMesh != slot.requested;
        slot.staleRef = lookup.ref;
        // With a request sent at 5.00 s, a target 0.4 m off at 5.10 s is held back and the old
        // path kept; at 5.25 s it is sent. An unchanged target is never sent again here.
        if (!slot.stale || clock - slot.requestedAt < kReplanInterval) return true;
    }
    return Request(agent, lookup.ref, onMesh);
}

// The request is noted before the bridge answers, so a refused one also restarts the interval. The
// slot's state is passed along to be refreshed, so TargetOf need not wait for the next frame's
// copy.
bool WebNavigation::Request(NavMeshAgent& agent, std::uint32_t ref, Vec3 onMesh) {
    const int index = StateOf(agent).crowdIndex;
    const auto at = static_cast<std::size_t>(index);
    Slot& slot = slots[at];
    slot.requested = onMesh;
    slot.requestedAt = clock;
    slot.stale = false;
    return horde_nav_request_target(handle, index, ref, &onMesh.x, &crowdStates[at]) != 0;
}

void WebNavigation::Teleport(NavMeshAgent& agent, Vec3 onMesh, bool keepVelocity) {
    const int index = StateOf(agent).crowdIndex;
    const auto at = static_cast<std::size_t>(index);
    horde_nav_teleport(handle, index, &onMesh.x, &kWarpExtents.x, keepVelocity ? 1 : 0, &crowdStates[at]);
    // Forgets the old request along with any postponed target, which AfterUpdate would otherwise
    // send later.
    slots[at] = Slot{};
    // The teleport drops the move request; the destination goes out again from the new place.
    if (StateOf(agent).hasDestination) RequestDestination(agent);
}

// On failure nothing has changed: the mesh point is found before the transform or the crowd is
// touched.
bool WebNavigation::Warp(NavMeshAgent& agent, Vec3 position) {
    Vec3 onMesh;
    if (!FindNearestPoint(position, kWarpExtents, onMesh)) return false;
    NavAgentState& state = StateOf(agent);
    Transform& transform = agent.GetTransform();
    transform.SetPosition(onMesh);
    state.lastWritten = onMesh;
    state.lastVersion = transform.Version();
    Teleport(agent, onMesh, false);
    return true;
}

void WebNavigation::ResetPath(NavMeshAgent& agent) {
    const int index = StateOf(agent).crowdIndex;
    const auto at = static_cast<std::size_t>(index);
    // Without this, a postponed target would go out in a later AfterUpdate and set the agent
    // walking again.
    slots[at].stale = false;
    horde_nav_reset_target(handle, index, &crowdStates[at]);
}

Vec3 WebNavigation::Velocity(const NavMeshAgent& agent) const { return ToVec3(CrowdState(agent).velocity); }

// An agent with no target also gets 0, so 0 alone does not mean it has arrived. The corners hold
// at most four turns, so the end flag and the target are passed too, for paths that go on beyond
// them.
float WebNavigation::RemainingDistance(const NavMeshAgent& agent) const {
    const WebCrowdState& s = CrowdState(agent);
    if (Aimless(static_cast<Target>(s.targetState))) return 0.0f;
    return PathLength(s.position, s.corners, s.cornerCount, s.lastIsEnd != 0, s.target);
}

bool WebNavigation::HasPath(const NavMeshAgent& agent) const { return TargetOf(agent) == Target::Valid; }

bool WebNavigation::PathPending(const NavMeshAgent& agent) const { return Pending(TargetOf(agent)); }

// --- The frame -----------------------------------------------------------------------------

void WebNavigation::AfterUpdate(float dt) {
    if (!meshReady) {
        if (!agents.empty() && !reportedMissingMesh) {
            reportedMissingMesh = true;
            ReportNoMesh(world, meshProblem, agents.size(), *agents.front());
        }
        return;
    }
    // A move made from outside while time stands still is not lost: lastVersion stays old, so the
    // next running frame notices it.
    if (dt <= 0.0f) return;
    clock += dt;

    frameIndices.clear();
    frameParams.clear();
    const int placed = ActiveAgentCount();
    for (NavMeshAgent* agent : agents) {
        NavMeshAgent& a = *agent;
        NavAgentState& state = StateOf(a);
        if (state.crowdIndex < 0) continue;
        Transform& transform = a.GetTransform();
        // Something other than the last recorded write has touched the transform. A move beyond
        // kNudgeRange is a warp, and a smaller one above the tolerance a shove that keeps its
        // speed. Anything less, or a shove with no mesh near, is not passed to the crowd.
        if (transform.Version() != state.lastVersion) {
            state.lastVersion = transform.Version();
            const Vec3 p = transform.Position();
            const float moved = glm::length(p - state.lastWritten);
            Vec3 onMesh;
            if (moved > kNudgeRange) a.Warp(p);
            else if (moved > kOutsideMoveTolerance && FindNearestPoint(p, kWarpExtents, onMesh))
                Teleport(a, onMesh, true);  // a shove: on at the same speed
        }
        // Warp went through the agent, so the index is checked afresh before it is used on the
        // arrays.
        if (state.crowdIndex < 0) continue;
        Slot& slot = slots[static_cast<std::size_t>(state.crowdIndex)];
        // The other half of Steer's waiting: the postponed target goes out even if Steer is not
        // called again.
        if (slot.stale && state.hasDestination && clock - slot.requestedAt >= kReplanInterval)
            Request(a, slot.staleRef, state.destination);
        AgentParams params = ParamsFor(a);
        // Read after any request above, so the speed follows the target state that request left.
        params.maxSpeed = FrameSpeed(a, params.maxAcceleration, TargetOf(a) == Target::Valid);
        ApplyCare(params,
                  CareFor(ToVec3(crowdStates[static_cast<std::size_t>(state.crowdIndex)].position), placed, Focus()),
                  params.maxSpeed, crowdUpdates, state.crowdIndex);
        // The two lists run in step: entry i of the parameters belongs to the slot in entry i of
        // the indices.
        frameIndices.push_back(state.crowdIndex);
        frameParams.push_back(params);
    }

    // The states go over as the whole array and are read back by slot, not by list position: with
    // agents in slots 0 and 3, the indices are {0, 3} and the poses come from crowdStates[0] and
    // crowdStates[3].
    horde_nav_frame(handle, dt, static_cast<int>(frameIndices.size()), frameIndices.data(), frameParams.data(),
                    crowdStates.data());
    ++crowdUpdates;

    for (NavMeshAgent* a : agents) {
        const int index = StateOf(*a).crowdIndex;
        if (index < 0) continue;
        const WebCrowdState& s = crowdStates[static_cast<std::size_t>(index)];
        WritePose(*a, ToVec3(s.position), ToVec3(s.velocity), dt);
    }
}

}  // namespace engine
