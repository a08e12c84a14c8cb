#pragma once
// Draws the World's render state with OpenGL: lit instanced meshes, a sun shadow, sky, fog,
// blended particles, sprites and trails, world-space canvases (health bars) tested against the
// scene's depth; one pass per camera.
//
// The main camera draws the world. Every other live camera (a weapon camera) draws, after it and
// in depth order over a cleared depth buffer, only the renderers below its own object; those are
// left out of the main camera's pass, so what it films never clips into walls and keeps its own
// field of view. (The player rig makes the shown weapon's camera the main one, so the world and
// the weapon zoom together when aiming.)
//
// Speed matters under a software renderer, so: round built-in shapes have a coarse version used
// for the shadow map and wherever they are small on screen; point lights are chosen per draw
// (instances out of every light's reach draw with none); large meshes draw after small ones and
// the sky last, so hidden pixels are rejected before shading.
//
// What each pass draws comes from the DrawList (client/DrawList.h, no OpenGL); this class only
// uploads those groups and billboards and draws them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/DrawList.h"
#include "engine/math/Math.h"

namespace engine {
class Mesh;
class World;
}  // namespace engine

namespace client {

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int particles = 0;
};

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 core context. Fails (error set) when a shader does not build.
    static std::unique_ptr<SceneRenderer> Create(std::string& error);
    ~SceneRenderer();

    // Draws the whole frame into the current framebuffer of `width` × `height` pixels.
    void Draw(engine::World& world, int width, int height);
    const RenderStats& Stats() const { return stats; }
    const std::vector<ScopeReticle>& Reticles() const { return list.Reticles(); }  // as of the last Draw

private:
    struct GpuMesh;
    struct MeshUniforms {
        int viewProjection, lightViewProjection, cameraPosition, sunDirection, sunColor, skyAmbient, groundAmbient,
            fogColor, fogDensity, shadowStrength, shadowMap, lightCount, lightPosition, lightColor, lightDirection;
    };
    struct MeshProgram {
        unsigned id = 0;
        MeshUniforms u{};
    };

    SceneRenderer() = default;
    bool Build(std::string& error);
    // The mesh's buffers, made on first use.
    GpuMesh& Gpu(const MeshShape& shape);
    std::unique_ptr<GpuMesh> MakeGpuMesh(const engine::Mesh& mesh);
    // Chooses the view's lights and collects what it draws into `list`.
    void Collect(engine::World& world, const DrawView& view);
    void DrawShadows(engine::World& world, const engine::Vec3& center);
    void DrawSky(const DrawView& view);
    void DrawMeshes(const DrawView& view, bool transparent);
    void SetMeshUniforms(const MeshProgram& program, const DrawView& view);
    void DrawBillboards(const DrawView& view, const std::vector<Billboard>& billboards, bool fog);
    // The particles, sprites and trails, then the world-space canvases.
    void DrawEffects(const DrawView& view);
    void DrawInstances(const MeshShape& shape, const std::vector<Instance>& instances);
    void UseLights(unsigned mask);

    DrawList list;
    MeshProgram meshPrograms[2];  // without and with point lights
    unsigned shadowProgram = 0, skyProgram = 0, billboardProgram = 0;
    unsigned instanceBuffer = 0, billboardVao = 0, billboardBuffer = 0, skyVao = 0;
    unsigned shadowFramebuffer = 0, shadowTexture = 0;
    static constexpr int kShadowSize = 1024;
    std::unordered_map<const MeshShape*, std::unique_ptr<GpuMesh>> meshes;
    unsigned lightsInUse = ~0u;  // the mask last given to the mesh program
    engine::Mat4 lightViewProjection{1.0f};
    bool shadowValid = false;  // the map holds the casters as of `shadowAge` frames ago
    int shadowAge = 0;
    engine::Vec3 shadowSun{0.0f}, shadowCenter{0.0f};
    RenderStats stats;
};

}  // namespace client
