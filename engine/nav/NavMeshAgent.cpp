/*
 * Passes an agent's requests to the world's navigation service and writes the crowd's motion back
 * to the object's transform. The crowd index decides the route: while it is negative the methods
 * answer from the agent's own state, and once it is set they ask the service. A destination given
 * before placement waits in that state until RequestDestination sends it on.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr float kTurnMinSpeed = 0.05f;  // m/s; slower drift from avoidance does not swing the object round

}  // namespace

const TypeInfo& NavMeshAgent::Reflect() {
    static const auto info = TypeInfo::For<NavMeshAgent>("NavMeshAgent")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("speed", &NavMeshAgent::speed)
                                 .Field("acceleration", &NavMeshAgent::acceleration)
                                 .Field("angularSpeed", &NavMeshAgent::angularSpeed)
                                 .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
                                 .Field("radius", &NavMeshAgent::radius)
                                 .Field("height", &NavMeshAgent::height)
                                 .Field("autoBraking", &NavMeshAgent::autoBraking)
                                 .Field("isStopped", &NavMeshAgent::isStopped)
                                 .Operation("ResetPath", &NavMeshAgent::ResetPath);
    return info;
}

void NavMeshAgent::OnEnable() {
    // The agent moves the object; a rigid body on it follows instead of falling or drifting.
    if (auto* body = GetGameObject().GetComponent<Rigidbody>()) body->externallyDriven = true;
    World().Navigation().Register(*this);
}

void NavMeshAgent::OnDisable() {
    // Off the mesh the path means nothing; switching on again starts without one.
    World().Navigation().Unregister(*this);
    state.hasDestination = false;
    if (auto* body = GetGameObject().GetComponent<Rigidbody>()) body->externallyDriven = false;
}

void NavMeshAgent::OnDestroy() { World().Navigation().Unregister(*this); }

// An enabled agent not yet in the crowd stores the target but still returns false, so false does
// not always mean the target was dropped. A disabled agent stores nothing.
bool NavMeshAgent::SetDestination(Vec3 target) {
    if (!state.registered) return false;
    if (state.crowdIndex < 0) {
        state.destination = target;
        state.hasDestination = true;
        return false;
    }
    return World().Navigation().Steer(*this, target);
}

// If the service refuses the stored point, the destination is forgotten, so the agent no longer
// counts as having one.
void NavMeshAgent::RequestDestination() {
    Navigation& nav = World().Navigation();
    if (state.crowdIndex >= 0 && !nav.Steer(*this, state.destination)) state.hasDestination = false;
}

Vec3 NavMeshAgent::Velocity() const {
    if (state.crowdIndex < 0) return Vec3(0.0f);
    return World().Navigation().Velocity(*this);
}

// 0 also means "no destination" or "not placed", so it does not prove arrival by itself.
float NavMeshAgent::RemainingDistance() const {
    if (state.crowdIndex < 0 || !state.hasDestination) return 0.0f;
    return World().Navigation().RemainingDistance(*this);
}

bool NavMeshAgent::HasPath() const {
    return state.crowdIndex >= 0 && state.hasDestination && World().Navigation().HasPath(*this);
}

// While the agent waits for a mesh, a stored destination counts as pending, although no request
// has reached the crowd.
bool NavMeshAgent::PathPending() const {
    if (state.crowdIndex < 0) return state.registered && state.hasDestination;
    return World().Navigation().PathPending(*this);
}

bool NavMeshAgent::Warp(Vec3 position) {
    if (state.crowdIndex < 0) return false;
    return World().Navigation().Warp(*this, position);
}

// Clearing the flag works off the mesh too, where it cancels a destination still waiting for
// placement.
void NavMeshAgent::ResetPath() {
    state.hasDestination = false;
    if (state.crowdIndex >= 0) World().Navigation().ResetPath(*this);
}

void NavMeshAgent::WritePose(Vec3 position, Vec3 velocity, float dt) {
    Transform& transform = GetTransform();
    if (position != state.lastWritten) {
        transform.SetPosition(position);
        state.lastWritten = position;
    }
    // Only the ground direction counts, so moving up or down a slope does not tilt the object.
    // Comparing squares avoids a root, and a zero heading never reaches LookRotation, which would
    // answer with identity and turn the object to face +Z.
    const Vec3 heading(velocity.x, 0.0f, velocity.z);
    if (glm::dot(heading, heading) > kTurnMinSpeed * kTurnMinSpeed) {
        const Quat current = transform.Rotation();
        const Quat wanted = math::LookRotation(heading);
        // Differences up to 0.01 degrees are left alone, sparing a write. Otherwise the turn is
        // capped per frame: 120 degrees/s over 1/60 s is 2 degrees, so a quarter turn takes about
        // 45 frames.
        if (math::Angle(current, wanted) > 0.01f)
            transform.SetRotation(math::RotateTowards(current, wanted, std::max(0.0f, angularSpeed) * dt));
    }
    // Read after both writes; taken earlier, the agent's own turn could look like a move from
    // outside.
    state.lastVersion = transform.Version();
}

}  // namespace engine
