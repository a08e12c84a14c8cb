#pragma once
// What moves in the menu's live backdrop (the "MenuBackdrop" scene, drawn behind the menu by the
// client in a World of its own): a camera drifting round the arena and enemies walking it. They
// talk to no game manager, so nothing of a game runs there.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {
class NavMeshAgent;
class Template;
}  // namespace engine

namespace game {

// Circles `centre` at `radius` and `height`, looking at a point `lookHeight` over it.
class BackdropCamera final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Vec3 centre{0.0f};
    float radius = 16.0f;           // metres
    float height = 7.0f;            // metres over the centre
    float lookHeight = 0.5f;        // metres
    float degreesPerSecond = 4.0f;  // the drift; positive turns clockwise seen from above
    float startDegrees = 0.0f;      // where round the circle it starts (0: behind the centre, -Z)

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Place();
    float angle = 0.0f;
};

// Puts one copy of each of `walkers` (enemy templates) at the waypoints in turn, their game
// behaviours switched off before they start (they register with no manager and chase no
// player), each walking with a BackdropWalker at its speed in `speeds`.
class BackdropCrowd final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> waypoints;
    std::vector<std::shared_ptr<const engine::Template>> walkers;
    std::vector<float> speeds;  // m/s, walker by walker; missing or 0 keeps the agent's own

protected:
    void Start() override;
};

// Walks its object's navigation agent from waypoint to waypoint, the next drawn at random among
// the children of `waypoints` on each arrival.
class BackdropWalker final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> waypoints;
    float speed = 0.0f;   // m/s; 0 keeps the agent's own
    float arrive = 1.5f;  // metres from the waypoint that count as there

protected:
    void Start() override;
    void Update() override;

private:
    void Next();
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Vec3 target{0.0f};
};

}  // namespace game
