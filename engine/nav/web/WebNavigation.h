#pragma once
// The navigation backend of the web build: the same Recast mesh and DetourCrowd as the native
// backend, run in a second WebAssembly module (@recast-navigation/wasm) reached through
// RecastBridge.js. The crowd's state crosses between the two heaps in one bulk copy per frame;
// between frames the backend answers from its copy of it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/CrowdRules.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/web/RecastBridge.h"

namespace engine {

struct NavBuildPlan;

class WebNavigation final : public Navigation {
public:
    explicit WebNavigation(World& world);
    ~WebNavigation() override;

    bool Build(std::span<const Vec3> vertices, std::span<const int> triangles, const NavSettings& settings,
               std::string* error) override;
    bool Load(const NavTileSet& set, const NavSettings& settings, std::string* error) override;
    std::string ExportTileSet() const override;
    void Clear() override;
    bool HasMesh() const override { return meshReady; }
    bool FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& nearest) const override;
    int ActiveAgentCount() const override;

    void AfterUpdate(float dt) override;

private:
    // What the backend keeps on each crowd slot besides the crowd's own state.
    struct Slot {
        Vec3 requested{0.0f};      // the target last sent to the crowd
        double requestedAt = 0.0;  // on the backend's clock
        bool stale = false;        // the destination has moved a little since, not yet sent
        std::uint32_t staleRef = 0;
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

    bool BuildMesh(const NavBuildPlan& plan, std::span<const Vec3> vertices, std::span<const int> triangles,
                   std::string& problem);
    bool LoadMesh(const NavTileSet& set, std::string& problem);
    bool EndBuild(std::string& problem);  // the query and the crowd on the mesh
    // After a build or a load: the mesh's ready, or cleared with the reason.
    bool Finish(bool ok, const NavSettings& newSettings, const std::string& problem, std::string* error);
    void Place(NavMeshAgent& agent);    // into the crowd at the nearest mesh point, if any
    void Unplace(NavMeshAgent& agent);  // out of the crowd
    bool Request(NavMeshAgent& agent, std::uint32_t ref, Vec3 onMesh);
    void Teleport(NavMeshAgent& agent, Vec3 onMesh, bool keepVelocity);
    const web::WebCrowdState& CrowdState(const NavMeshAgent& agent) const;
    crowd::Target TargetOf(const NavMeshAgent& agent) const;

    int handle = 0;  // the bridge's context
    bool meshReady = false;
    double clock = 0.0;                           // game time the crowd has run, for re-planning
    unsigned crowdUpdates = 0;                    // whose turn it is for the far agents' shortcuts
    std::vector<NavMeshAgent*> agents;            // enabled ones, on the mesh or waiting for one
    std::vector<web::WebCrowdState> crowdStates;  // by crowd slot, as the last copy left them
    std::vector<Slot> slots;                      // by crowd slot

    // The last destination looked up: a horde chasing one player asks for the same point every frame.
    struct Lookup {
        bool valid = false;
        Vec3 target{0.0f};
        std::uint32_t ref = 0;
        Vec3 onMesh{0.0f};
    } lookup;

    // The frame's bulk buffers, kept to avoid allocating each frame.
    std::vector<int> frameIndices;
    std::vector<crowd::AgentParams> frameParams;
};

}  // namespace engine
