#pragma once
// What every navigation backend does the same way with its crowd: the search boxes, each agent's
// crowd parameters, the frame's speed rule, the path length left and the warnings. The backends
// differ only in how they reach DetourCrowd (linked natively, a second WebAssembly module on the web).
#include <cstddef>
#include <optional>
#include <string>

#include "engine/math/Math.h"

namespace engine {

class NavMeshAgent;
class World;

namespace crowd {

// An agent spawned a little above or beside the mesh still lands on it.
inline constexpr Vec3 kPlacementExtents{2.0f, 4.0f, 2.0f};
// Destinations are looked up near the target first, which is almost always enough and cheap
// enough to do for every agent every frame; only when nothing is there does a generous box
// (100 m across, 200 m tall) find the nearest mesh point, so a target inside a wall, past the
// arena's edge or up in the air still resolves. The crowd's partial path then ends at the
// reachable point nearest to it.
inline constexpr Vec3 kNearTargetExtents{1.0f, 2.0f, 1.0f};
inline constexpr Vec3 kDestinationExtents{50.0f, 100.0f, 50.0f};
inline constexpr Vec3 kWarpExtents{2.0f, 4.0f, 2.0f};
// Further than this from where the agent last put its object means someone else moved it.
inline constexpr float kOutsideMoveTolerance = 1e-3f;
// A shove shorter than this (a hit, a body pushed by physics) keeps the agent's speed and path; a
// longer jump is a teleport and places it afresh.
inline constexpr float kNudgeRange = 1.0f;
// Search nodes of the mesh queries made outside the crowd.
inline constexpr int kQueryNodes = 2048;

// DetourCrowd's move request states (DT_CROWDAGENT_TARGET_*; the native backend checks the values).
enum class Target : unsigned char {
    None = 0,
    Failed = 1,
    Valid = 2,
    Requesting = 3,
    WaitingForQueue = 4,
    WaitingForPath = 5,
    Velocity = 6,
};
inline bool Pending(Target t) {
    return t == Target::Requesting || t == Target::WaitingForQueue || t == Target::WaitingForPath;
}
// No path to follow, so no distance left along one.
inline bool Aimless(Target t) { return t == Target::None || t == Target::Failed || t == Target::Velocity; }

// DetourCrowd's update flags (DT_CROWD_*).
inline constexpr unsigned char kAnticipateTurns = 1, kObstacleAvoidance = 2, kSeparation = 4, kOptimizeVisibility = 8,
                               kOptimizeTopology = 16;

// An agent's dtCrowdAgentParams, field for field.
struct AgentParams {
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float collisionQueryRange;
    float pathOptimizationRange;
    float separationWeight;
    unsigned char updateFlags;
    unsigned char obstacleAvoidanceType;
    unsigned char queryFilterType;
};

// The crowd parameters of the agent's fields, at full speed; refreshed every frame, so a changed
// field (a charging enemy's speed) takes effect at once.
AgentParams ParamsFor(const NavMeshAgent& agent);

// This frame's top speed: none while stopped or within the stopping distance, and with
// autoBraking no more than the speed from which the agent's deceleration halts it exactly at the
// stopping distance. `followingPath`: the crowd has a valid path for it.
float FrameSpeed(const NavMeshAgent& agent, float maxAcceleration, bool followingPath);

// The distance along the corners the crowd steers by (the next few turns) from `from`, and past
// the last one, unless it is the path's end, straight on to `target`. Points are packed xyz.
float PathLength(const float* from, const float* corners, int cornerCount, bool lastIsEnd, const float* target);

// --- Care by distance from the focus ---------------------------------------------------------
// DetourCrowd's avoidance tries candidate velocities for every agent on every update, each against
// all its neighbours: at the library's defaults (7 divisions, 2 rings, depth 5) 75 of them, the
// largest single cost of a horde's frame. The player sees that care only up close, round attack
// reach; further off, in a crowd large enough for the cost to count, a coarse pattern steers alike
// within a frame or two. Far off, the agent also looks for neighbours and walls over a shorter
// range (the proximity grid's query and the local boundary) and shortcuts its corridor by a
// raycast on one update in a few instead of every one. An agent with no speed to choose (stopped,
// at its stopping distance) gains nothing from any avoidance: the library would pick zero from
// every sample. Separation and collision resolution run for all either way.
enum class Care : unsigned char { Full, Middle, Far };

// The crowd's avoidance parameter slots (dtCrowd::setObstacleAvoidanceParams): slot 0 keeps the
// library's defaults, the coarse slot differs only in its sampling pattern.
inline constexpr unsigned char kFullAvoidanceSlot = 0;
inline constexpr unsigned char kCoarseAvoidanceSlot = 1;
struct AvoidancePattern {
    unsigned char divisions;  // adaptiveDivs
    unsigned char rings;      // adaptiveRings
    unsigned char depth;      // adaptiveDepth
};
inline constexpr AvoidancePattern kCoarseAvoidance{5, 2, 1};  // 10 samples an agent instead of 75
// Metres from the focus within which agents get full care: attack reach (3 m) and a little more.
inline constexpr float kFullCareRange = 5.0f;
// Metres from the focus beyond which agents get the far tier's shorter ranges.
inline constexpr float kFarCareRange = 10.0f;
// A crowd of up to this many agents gets full care everywhere: the cost is small there.
inline constexpr int kFullCareCrowd = 40;
// Neighbour and wall search, and the corridor's visibility shortcut, in agent radii: the
// library's sample values up close, shorter far off (still past the six nearest neighbours
// DetourCrowd keeps in a packed horde).
inline constexpr float kQueryRadii = 12.0f, kFarQueryRadii = 8.0f;
inline constexpr float kPathOptimizationRadii = 30.0f, kFarPathOptimizationRadii = 15.0f;
// A far agent shortcuts its corridor on one crowd update in this many, each on its own turn.
inline constexpr unsigned kFarVisibilityInterval = 4;

// The agent's care this frame, from where it stands, the number of agents in the crowd and the
// focus (the player); without a focus every agent gets full care.
Care CareFor(Vec3 position, int crowdSize, const std::optional<Vec3>& focus);
// Writes it into the frame's parameters (ranges, update flags, avoidance slot), given the top
// speed this frame and the crowd update's number and the agent's crowd index (whose turn it is).
void ApplyCare(AgentParams& params, Care care, float frameSpeed, unsigned update, int crowdIndex);

// The warnings and the error every backend gives for agents it cannot place.
void WarnNoMeshNear(World& world, const NavMeshAgent& agent, Vec3 position);
void WarnCrowdFull(World& world, const NavMeshAgent& agent, int maxAgents);
void ReportNoMesh(World& world, const std::string& problem, std::size_t agentCount, const NavMeshAgent& first);

}  // namespace crowd
}  // namespace engine
