/*
 * Stages a live backdrop from the game's own pieces: a camera that circles a centre, and enemy
 * templates that only stroll between waypoints. BackdropCrowd instantiates the templates, switches
 * off their fighting behaviours before they start, and attaches a BackdropWalker, which steers the
 * navigation agent from one random waypoint to the next. Camera and crowd share no state.
 */
#include "game/frontend/Backdrop.h"

#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/enemies/EnemyAttack.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/EnemyHealthBar.h"
#include "game/enemies/EnemyMove.h"

namespace game {

const engine::TypeInfo& BackdropCamera::Reflect() {
    static const auto info = engine::TypeInfo::For<BackdropCamera>("BackdropCamera")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("centre", &BackdropCamera::centre)
                                 .Field("radius", &BackdropCamera::radius)
                                 .Field("height", &BackdropCamera::height)
                                 .Field("lookHeight", &BackdropCamera::lookHeight)
                                 .Field("degreesPerSecond", &BackdropCamera::degreesPerSecond)
                                 .Field("startDegrees", &BackdropCamera::startDegrees);
    return info;
}

void BackdropCamera::Start() {
    angle = startDegrees;
    Place();
}

void BackdropCamera::LateUpdate() {
    // Wrapping keeps the angle small, so float precision does not fade however long the camera
    // circles.
    angle = engine::math::WrapDegrees(angle + degreesPerSecond * World().Time().deltaTime);
    Place();
}

void BackdropCamera::Place() {
    const float a = glm::radians(angle);
    engine::Transform& t = GetTransform();
    // At angle 0 the camera stands at centre + (0, height, -radius), at 90 degrees at centre +
    // (-radius, height, 0).
    t.SetPosition(centre + engine::Vec3(-std::sin(a) * radius, height, -std::cos(a) * radius));
    t.LookAt(centre + engine::Vec3(0.0f, lookHeight, 0.0f), engine::math::kUp);
}

const engine::TypeInfo& BackdropCrowd::Reflect() {
    static const auto info = engine::TypeInfo::For<BackdropCrowd>("BackdropCrowd")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("waypoints", &BackdropCrowd::waypoints)
                                 .Field("walkers", &BackdropCrowd::walkers)
                                 .Field("speeds", &BackdropCrowd::speeds);
    return info;
}

namespace {

// The game's own behaviours on an enemy: health, attack, pursuit and its bar.
bool PartOfTheFight(engine::Behaviour& b) {
    // The casts also match derived classes, but each collider type makes its own attack class, so
    // an attack on a third collider type needs its own test here.
    return dynamic_cast<GroundEnemyHealth*>(&b) || dynamic_cast<GroundEnemyMove*>(&b) ||
           dynamic_cast<GroundEnemyAttack<engine::BoxCollider>*>(&b) ||
           dynamic_cast<GroundEnemyAttack<engine::SphereCollider>*>(&b) || dynamic_cast<EnemyHealthBar*>(&b);
}

}  // namespace

void BackdropCrowd::Start() {
    const auto points = waypoints->GetTransform().Children();
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        if (!walkers[i]) continue;
        // With 5 walkers and 3 points the starts are points 0, 1, 2, 0, 1; without points, they
        // share the crowd's own position.
        const engine::Vec3 at = points.empty() ? GetTransform().Position() : points[i % points.size()]->Position();
        engine::Ref<engine::GameObject> walker = World().Instantiate(*walkers[i], at, engine::math::kIdentity);
        if (!walker) continue;
        // Before their first Start: what never starts never registers.
        std::vector<engine::Behaviour*> behaviours;
        walker->GetComponentsInChildren(behaviours, true);
        for (engine::Behaviour* b : behaviours)
            if (PartOfTheFight(*b)) b->SetEnabled(false);
        auto& walk = walker->AddComponent<BackdropWalker>();
        // The walker's Start reads both fields, so they have to be set here, before it first runs.
        walk.waypoints = waypoints;
        // A missing speed becomes 0, which the walker takes as "keep the agent's own speed".
        walk.speed = i < speeds.size() ? speeds[i] : 0.0f;
    }
}

const engine::TypeInfo& BackdropWalker::Reflect() {
    static const auto info = engine::TypeInfo::For<BackdropWalker>("BackdropWalker")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("waypoints", &BackdropWalker::waypoints)
                                 .Field("speed", &BackdropWalker::speed)
                                 .Field("arrive", &BackdropWalker::arrive);
    return info;
}

void BackdropWalker::Start() {
    Bind(agent);
    if (speed > 0.0f) agent->speed = speed;
    Next();
}

void BackdropWalker::Update() {
    const engine::Vec3 at = GetTransform().Position();
    // Height is left out, so a waypoint above or below the walker can still be reached. With
    // arrive at 2, an offset of 1 in x and 1 in z gives 2 < 4 and counts as arrived.
    const engine::Vec3 flat(target.x - at.x, 0.0f, target.z - at.z);
    if (glm::dot(flat, flat) < arrive * arrive) Next();
}

void BackdropWalker::Next() {
    const auto children = waypoints->GetTransform().Children();
    if (children.empty()) return;
    // The draw may return the point just reached; the next Update then finds it within range and
    // draws again.
    const int pick = World().Random().Range(0, static_cast<int>(children.size()));
    target = children[static_cast<std::size_t>(pick)]->Position();
    agent->SetDestination(target);
}

}  // namespace game
