#pragma once
// The navigation service: the scene's navigation mesh (Recast) and the agents' crowd (DetourCrowd).
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSettings.h"

class dtCrowd;
class dtNavMeshQuery;

namespace engine {

class NavMeshAgent;
class World;

class Navigation final : public Subsystem {
public:
    explicit Navigation(World& world);
    ~Navigation() override;

    // Builds the mesh from world-space triangles and places every enabled agent on it. On failure
    // the old mesh is gone too, agents stand still and `error` says why.
    bool Build(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
               std::string* error);
    // Drops the mesh; agents stay registered and are placed again by the next build.
    void Clear();
    bool HasMesh() const { return mesh != nullptr; }
    const NavSettings& Settings() const { return settings; }

    // The nearest mesh point within `halfExtents` of `point`; false when there is none.
    bool FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const;

    // Agents currently on the mesh (in the crowd).
    int ActiveAgentCount() const;

    // Fills the static walkable triangles when a scene loads; SceneLoaded builds from it.
    std::function<void(std::vector<Vec3>&, std::vector<int>&)> geometrySource;

    // The library objects, for tools and benchmarks; null without a mesh.
    const dtNavMesh* DetourMesh() const { return mesh.get(); }
    dtCrowd* Crowd() { return crowd.get(); }

    void AfterUpdate(float dt) override;
    void SceneLoaded(const std::string& name) override;

private:
    friend class NavMeshAgent;
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    void Place(NavMeshAgent& agent);      // into the crowd at the nearest mesh point, if any
    void Unplace(NavMeshAgent& agent);    // out of the crowd
    bool Steer(NavMeshAgent& agent, Vec3 target);  // for a placed agent

    World& world;
    NavSettings settings;
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    std::vector<NavMeshAgent*> agents;   // enabled ones, on the mesh or waiting for one
    bool reportedMissingMesh = false;    // one error per scene, not one per agent or frame
    std::string meshProblem;             // why there is no mesh, for that error
};

}  // namespace engine
