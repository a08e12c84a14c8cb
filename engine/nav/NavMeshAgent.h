#pragma once
// Moves its object over the navigation mesh toward a destination, as one agent of the crowd.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

// What the navigation service keeps on each agent.
struct NavAgentState {
    int crowdIndex = -1;      // the agent's slot in the crowd; -1 while it is off the mesh
    bool registered = false;  // enabled, so on the mesh or waiting for one
    bool hasDestination = false;
    Vec3 destination{0.0f};
    Vec3 lastWritten{0.0f};         // where the agent last put its object
    std::uint64_t lastVersion = 0;  // transform version after that write, to notice outside moves
};

class NavMeshAgent final : public Behaviour {
    ENGINE_REFLECT()
public:
    float speed = 3.5f;             // m/s, top speed
    float acceleration = 8.0f;      // m/s², for speeding up and braking
    float angularSpeed = 120.0f;    // degrees/s the object turns toward its motion
    float stoppingDistance = 0.0f;  // m; the agent halts this far (along its path) from the destination
    float radius = 0.5f;            // m, for avoiding other agents
    float height = 2.0f;            // m
    bool autoBraking = true;        // slow down to halt at the stopping distance instead of overshooting
    bool isStopped = false;         // holds still but keeps the path; clearing it resumes

    // Heads for the mesh point nearest `target`, or the nearest reachable one when it is cut off.
    // False when the agent is not on a mesh or no mesh lies near the target; while the agent
    // waits for a mesh the target is kept and used once it is placed.
    bool SetDestination(Vec3 target);
    // The point the agent is heading for (on the mesh once placed).
    Vec3 Destination() const { return state.destination; }
    Vec3 Velocity() const;
    // Along the path to the destination; 0 without a path.
    float RemainingDistance() const;
    bool HasPath() const;
    bool PathPending() const;
    bool IsOnNavMesh() const { return state.crowdIndex >= 0; }
    // Moves the agent at once to the mesh point nearest `position`, keeping its destination.
    bool Warp(Vec3 position);
    // Forgets the destination; the agent brakes to a halt.
    void ResetPath();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Navigation;
    void RequestDestination();                               // resends the destination to the crowd
    void WritePose(Vec3 position, Vec3 velocity, float dt);  // after the crowd update

    NavAgentState state;
};

}  // namespace engine
