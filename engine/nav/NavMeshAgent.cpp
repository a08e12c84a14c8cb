#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr float kTurnMinSpeed = 0.05f;  // m/s; slower drift from avoidance does not swing the object round
constexpr Vec3 kWarpExtents{2.0f, 4.0f, 2.0f};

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
    hasDestination = false;
    if (auto* body = GetGameObject().GetComponent<Rigidbody>()) body->externallyDriven = false;
}

void NavMeshAgent::OnDestroy() { World().Navigation().Unregister(*this); }

bool NavMeshAgent::SetDestination(Vec3 target) {
    if (!registered) return false;
    if (crowdIndex < 0) {
        destination = target;
        hasDestination = true;
        return false;
    }
    return World().Navigation().Steer(*this, target);
}

void NavMeshAgent::RequestDestination() {
    Navigation& nav = World().Navigation();
    if (crowdIndex >= 0 && !nav.Steer(*this, destination)) hasDestination = false;
}

Vec3 NavMeshAgent::Velocity() const {
    if (crowdIndex < 0) return Vec3(0.0f);
    const float* v = World().Navigation().crowd->getAgent(crowdIndex)->vel;
    return Vec3(v[0], v[1], v[2]);
}

float NavMeshAgent::RemainingDistance() const {
    if (crowdIndex < 0 || !hasDestination) return 0.0f;
    const dtCrowdAgent* ag = World().Navigation().crowd->getAgent(crowdIndex);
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

bool NavMeshAgent::HasPath() const {
    return crowdIndex >= 0 && hasDestination &&
           World().Navigation().crowd->getAgent(crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::PathPending() const {
    if (crowdIndex < 0) return registered && hasDestination;
    const unsigned char state = World().Navigation().crowd->getAgent(crowdIndex)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::Warp(Vec3 position) {
    Navigation& nav = World().Navigation();
    Vec3 onMesh;
    if (crowdIndex < 0 || !nav.FindNearestPoint(position, kWarpExtents, onMesh)) return false;
    nav.Unplace(*this);
    GetTransform().SetPosition(onMesh);
    nav.Place(*this);
    return crowdIndex >= 0;
}

void NavMeshAgent::ResetPath() {
    hasDestination = false;
    if (crowdIndex >= 0) World().Navigation().crowd->resetMoveTarget(crowdIndex);
}

void NavMeshAgent::WritePose(float dt) {
    Transform& transform = GetTransform();
    const dtCrowdAgent* ag = World().Navigation().crowd->getAgent(crowdIndex);
    const Vec3 position(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (position != lastWritten) {
        transform.SetPosition(position);
        lastWritten = position;
    }
    const Vec3 heading(ag->vel[0], 0.0f, ag->vel[2]);
    if (glm::dot(heading, heading) > kTurnMinSpeed * kTurnMinSpeed) {
        const Quat current = transform.Rotation();
        const Quat wanted = math::LookRotation(heading);
        if (math::Angle(current, wanted) > 0.01f)
            transform.SetRotation(math::RotateTowards(current, wanted, std::max(0.0f, angularSpeed) * dt));
    }
    lastVersion = transform.Version();
}

}  // namespace engine
