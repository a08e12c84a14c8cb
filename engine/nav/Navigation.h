#pragma once
// The navigation service: the scene's navigation mesh and the agents' crowd.
//
// A backend provides them (engine/nav/recast: Recast and DetourCrowd linked; engine/nav/web: the
// same in their WebAssembly module, for the web build). The engine links one, which CMake picks
// (HORDE_NAV_BACKEND), and the World makes it with CreateNavigation; nothing else names a backend.
// What is common to every backend lives here and beside it: the scene's settings and the build
// from its static geometry when a scene loads (NavBuildPlan.h, CrowdRules.h: how they build and
// drive the crowd alike).
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class World;

class Navigation : public Subsystem {
public:
    ~Navigation() override = default;

    // Builds the mesh from world-space triangles and places every enabled agent on it. On failure
    // the old mesh is gone too, agents stand still and `error` says why.
    virtual bool Build(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
                       std::string* error) = 0;
    // Drops the mesh; agents stay registered and are placed again by the next build.
    virtual void Clear() = 0;
    virtual bool HasMesh() const = 0;
    const NavSettings& Settings() const { return settings; }

    // The nearest mesh point within `halfExtents` of `point`; false when there is none.
    virtual bool FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const = 0;

    // Agents currently on the mesh (in the crowd).
    virtual int ActiveAgentCount() const = 0;

    // Where the player is, set every frame by the game: in a large crowd, agents near it avoid each
    // other with the crowd's full care and those further off more coarsely (CrowdRules.h). Without
    // a focus, all with full care. A scene load clears it.
    void SetFocus(Vec3 point) { focus = point; }
    void ClearFocus() { focus.reset(); }
    const std::optional<Vec3>& Focus() const { return focus; }

    // Fills the static walkable triangles when a scene loads; SceneLoaded builds from it.
    std::function<void(std::vector<Vec3>&, std::vector<int>&)> geometrySource;

    // Builds the mesh of the scene from geometrySource, with the scene's "navigation" settings.
    void SceneLoaded(const std::string& name) override;

protected:
    explicit Navigation(World& world);

    // What NavMeshAgent asks of the backend. "Placed" agents are on the mesh (crowdIndex >= 0).
    friend class NavMeshAgent;
    virtual void Register(NavMeshAgent& agent) = 0;
    virtual void Unregister(NavMeshAgent& agent) = 0;
    virtual bool Steer(NavMeshAgent& agent, Vec3 target) = 0;              // placed
    virtual bool Warp(NavMeshAgent& agent, Vec3 position) = 0;             // placed
    virtual void ResetPath(NavMeshAgent& agent) = 0;                       // placed
    virtual Vec3 Velocity(const NavMeshAgent& agent) const = 0;            // placed
    virtual float RemainingDistance(const NavMeshAgent& agent) const = 0;  // placed, with a destination
    virtual bool HasPath(const NavMeshAgent& agent) const = 0;             // placed
    virtual bool PathPending(const NavMeshAgent& agent) const = 0;         // placed

    // The agent's own side, for backends (friendship does not pass to them).
    static NavAgentState& StateOf(NavMeshAgent& agent) { return agent.state; }
    static const NavAgentState& StateOf(const NavMeshAgent& agent) { return agent.state; }
    // Resends the agent's destination once it is placed.
    static void RequestDestination(NavMeshAgent& agent) { agent.RequestDestination(); }
    // Writes the crowd's new position and velocity for the agent into its object.
    static void WritePose(NavMeshAgent& agent, Vec3 position, Vec3 velocity, float dt) {
        agent.WritePose(position, velocity, dt);
    }

    World& world;
    NavSettings settings;
    bool reportedMissingMesh = false;  // one error per scene, not one per agent or frame
    std::string meshProblem;           // why there is no mesh, for that error

private:
    std::optional<Vec3> focus;
};

// The backend the engine links makes the service.
std::unique_ptr<Navigation> CreateNavigation(World& world);

}  // namespace engine
