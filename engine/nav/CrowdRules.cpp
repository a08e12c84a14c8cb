/*
 * Turns an agent's fields into what the crowd needs for one update: parameters, a top speed, and a
 * level of care that cuts costly work far from the focus. ApplyCare edits parameters that
 * ParamsFor has filled in and takes the frame's top speed as FrameSpeed gives it, so it comes
 * after both. Apart from the log functions at the end, the code here keeps no state between calls.
 */
#include "engine/nav/CrowdRules.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine::crowd {

// Negative speed and acceleration become 0, and sizes are held at 0.01 or more, so the two ranges
// scaled from the radius stay above zero. A radius of 0.5 gives a 6 m query range and a 15 m path
// optimization range.
AgentParams ParamsFor(const NavMeshAgent& a) {
    AgentParams p{};
    p.radius = std::max(0.01f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, a.speed);
    p.collisionQueryRange = p.radius * kQueryRadii;
    p.pathOptimizationRange = p.radius * kPathOptimizationRadii;
    p.separationWeight = 2.0f;
    p.updateFlags = kAnticipateTurns | kObstacleAvoidance | kSeparation | kOptimizeVisibility | kOptimizeTopology;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

float FrameSpeed(const NavMeshAgent& a, float maxAcceleration, bool followingPath) {
    float maxSpeed = std::max(0.0f, a.speed);
    if (a.isStopped) return 0.0f;
    // Without a path the remaining distance can read 0, which would pass for arrival, so the top
    // speed stands. With 0.25 m left and an acceleration of 8, braking allows sqrt(2 * 8 * 0.25) =
    // 2 m/s.
    if (followingPath) {
        const float left = a.RemainingDistance() - std::max(0.0f, a.stoppingDistance);
        if (left <= 0.0f) return 0.0f;
        // The speed from which the agent's own deceleration halts it exactly at the stopping distance.
        if (a.autoBraking) maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * maxAcceleration * left));
    }
    return maxSpeed;
}

Care CareFor(Vec3 position, int crowdSize, const std::optional<Vec3>& focus) {
    if (!focus || crowdSize <= kFullCareCrowd) return Care::Full;
    const Vec3 d = position - *focus;
    // Height is ignored. Both limits are inclusive: 3 m along x and 4 m along z is exactly 5 m,
    // still full care.
    const float squared = d.x * d.x + d.z * d.z;
    if (squared <= kFullCareRange * kFullCareRange) return Care::Full;
    return squared <= kFarCareRange * kFarCareRange ? Care::Middle : Care::Far;
}

// Needs the radius already set, as both ranges are recomputed from it. The index staggers the far
// agents' turns: index 5 shortcuts on updates 3 and 7, index 6 on updates 2 and 6.
void ApplyCare(AgentParams& p, Care care, float frameSpeed, unsigned update, int crowdIndex) {
    const bool far = care == Care::Far;
    p.collisionQueryRange = p.radius * (far ? kFarQueryRadii : kQueryRadii);
    p.pathOptimizationRange = p.radius * (far ? kFarPathOptimizationRadii : kPathOptimizationRadii);
    const auto set = [&p](unsigned char flag, bool on) {
        p.updateFlags = static_cast<unsigned char>(on ? p.updateFlags | flag : p.updateFlags & ~flag);
    };
    set(kObstacleAvoidance, frameSpeed > 0.0f);
    set(kOptimizeVisibility, !far || (update + static_cast<unsigned>(crowdIndex)) % kFarVisibilityInterval == 0);
    p.obstacleAvoidanceType = care == Care::Full ? kFullAvoidanceSlot : kCoarseAvoidanceSlot;
}

namespace {

// As Detour's dtVdist, term for term, so both backends sum the same floats.
float Distance(const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

float PathLength(const float* from, const float* corners, int cornerCount, bool lastIsEnd, const float* target) {
    float distance = 0.0f;
    for (int i = 0; i < cornerCount; ++i) {
        distance += Distance(from, &corners[3 * i]);
        from = &corners[3 * i];
    }
    // With no corners `from` is still the start, so the result is the straight line to the target.
    if (cornerCount == 0 || !lastIsEnd) distance += Distance(from, target);
    return distance;
}

void WarnNoMeshNear(World& world, const NavMeshAgent& agent, Vec3 position) {
    world.Log().Warning("NavMeshAgent on '{}': no navigation mesh near ({}, {}, {}); it stands still",
                        agent.GetGameObject().Path(), position.x, position.y, position.z);
}

void WarnCrowdFull(World& world, const NavMeshAgent& agent, int maxAgents) {
    world.Log().Warning(
        "NavMeshAgent on '{}': the crowd is full ({} agents, the navigation setting maxAgents); it stands still",
        agent.GetGameObject().Path(), maxAgents);
}

void ReportNoMesh(World& world, const std::string& problem, std::size_t agentCount, const NavMeshAgent& first) {
    world.Log().Error("Navigation: {}; {} agent(s) stand still (first: '{}')", problem, agentCount,
                      first.GetGameObject().Path());
}

}  // namespace engine::crowd
