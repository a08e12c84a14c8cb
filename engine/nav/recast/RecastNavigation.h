#pragma once
// The navigation backend on Recast (the mesh) and DetourCrowd (the agents' crowd).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/recast/NavMeshBuilder.h"

class dtCrowd;
class dtNavMeshQuery;

namespace engine {

class RecastNavigation final : public Navigation {
public:
    explicit RecastNavigation(World& world);
    ~RecastNavigation() override;

    bool Build(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
               std::string* error) override;
    bool Load(const NavTileSet& set, const NavSettings& settings, std::string* error) override;
    std::string ExportTileSet() const override;
    void Clear() override;
    bool HasMesh() const override { return mesh != nullptr; }
    bool FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const override;
    int ActiveAgentCount() const override;

    // The library objects, for tools and benchmarks; null without a mesh.
    const dtNavMesh* DetourMesh() const { return mesh.get(); }
    dtCrowd* Crowd() { return crowd.get(); }

    void AfterUpdate(float dt) override;

private:
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };

    void Register(NavMeshAgent& agent) override;
    void Unregister(NavMeshAgent& agent) override;
    bool Steer(NavMeshAgent& agent, Vec3 target) override;
    bool Warp(NavMeshAgent& agent, Vec3 position) override;
    void ResetPath(NavMeshAgent& agent) override;
    Vec3 Velocity(const NavMeshAgent& agent) const override;
    float RemainingDistance(const NavMeshAgent& agent) const override;
    bool HasPath(const NavMeshAgent& agent) const override;
    bool PathPending(const NavMeshAgent& agent) const override;
    // Takes a new mesh (null: `problem` says why) with its query and crowd, and places the agents.
    bool Adopt(NavMeshPtr built, const NavSettings& newSettings, std::string problem, std::string* error);
    void Place(NavMeshAgent& agent);    // into the crowd at the nearest mesh point, if any
    void Unplace(NavMeshAgent& agent);  // out of the crowd

    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    std::vector<NavMeshAgent*> agents;  // enabled ones, on the mesh or waiting for one
    unsigned crowdUpdates = 0;          // whose turn it is for the far agents' shortcuts
    // The last destination looked up: a horde chasing one player asks for the same point every frame.
    struct Lookup {
        bool valid = false;
        Vec3 target{0.0f};
        std::uint32_t ref = 0;  // a dtPolyRef; 0 when no mesh is near
        Vec3 onMesh{0.0f};
    } lookup;
};

}  // namespace engine
