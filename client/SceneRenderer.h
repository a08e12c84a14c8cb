#pragma once
// Draws the World's render state with OpenGL: lit instanced meshes, a sun shadow, sky, fog,
// blended particles, sprites and trails, world-space canvases (health bars) tested against the
// scene's depth; one pass per camera.
//
// The main camera draws the world. The held weapon (the renderers below a ViewModel above the
// main camera) is drawn next over a cleared depth buffer, from its own eye (DrawList::HeldView),
// so it sits whole in the lower right at the hip and never clips into walls. Every other live
// camera draws, after them and in depth order over a cleared depth buffer, only the renderers
// below its own object; those are left out of the main camera's pass too, so they keep their own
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
//
// How the surfaces look follows the player's graphics quality (LookFeatures): Low for phones and
// software renderers, High for desktops; Auto is Low on a software renderer and in the browser.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/DrawList.h"
#include "engine/math/Math.h"

namespace engine {
class Mesh;
class World;
enum class GraphicsQuality;
}  // namespace engine

namespace client {

// What the mesh shader does and what the shadow map costs (see client/Shaders.h for each).
struct LookFeatures {
    bool fill = true;               // the sky and ground light (else one flat ambient)
    bool fog = true;                // distance fog toward the horizon
    bool gamma = true;              // linear lighting, a soft shoulder, gamma out
    bool textures = true;           // procedural surface textures
    bool detail = false;            // a second texture look against tiling
    bool edges = true;              // darker box edges and toward the ground
    bool softShadows = false;       // four shadow taps
    bool trilinear = false;         // textures blend between sizes (else the nearest size, half the reads)
    int shadowSize = 1024;          // texels along the shadow map's side
    bool shadowEveryFrame = false;  // else every second frame, casters trailing by one at most

    static LookFeatures Low();
    static LookFeatures High();
    bool operator==(const LookFeatures&) const = default;
};

// A program's sources as the client builds it, without the version line (client/Gl.h).
struct ProgramSource {
    std::string name, vertex, fragment;
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    long triangles = 0;  // of the meshes, the shadow map's included
    int particles = 0;
};

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 core context. Fails (error set) when a shader does not build.
    static std::unique_ptr<SceneRenderer> Create(std::string& error);
    ~SceneRenderer();

    // Every program the renderer builds for `look`: the two mesh programs (without and with point
    // lights), the shadow, the sky and the billboards.
    static std::vector<ProgramSource> ProgramSources(const LookFeatures& look);

    // Draws the whole frame into the current framebuffer of `width` × `height` pixels, with the
    // look of the World's graphics quality setting (or the override).
    void Draw(engine::World& world, int width, int height);
    // The look used from the next Draw whatever the setting says (benchmarks); none: the setting's.
    void OverrideLook(std::optional<LookFeatures> look) { lookOverride = look; }
    // The look a quality setting gives on this renderer (Auto resolved).
    LookFeatures LookFor(engine::GraphicsQuality quality) const;
    const LookFeatures& Look() const { return look; }  // as of the last Draw
    bool SoftwareRenderer() const { return software; }
    const RenderStats& Stats() const { return stats; }
    const std::vector<ScopeReticle>& Reticles() const { return list.Reticles(); }  // as of the last Draw

private:
    struct GpuMesh;
    struct MeshUniforms {
        int viewProjection, lightViewProjection, cameraPosition, sunDirection, sunColor, skyAmbient, groundAmbient,
            fogColor, fogDensity, shadowStrength, shadowMap, lightCount, lightPosition, lightColor, lightDirection,
            shadowTexel, materials, detailMaterials, tilesPerMetre, boundsCenter, boundsExtent, edges;
    };
    struct MeshProgram {
        unsigned id = 0;
        MeshUniforms u{};
    };

    SceneRenderer() = default;
    bool Build(std::string& error);
    // Builds the mesh programs and the shadow map `next` asks for; false (error set) when a
    // program does not build, the old look kept.
    bool UseLook(const LookFeatures& next, std::string& error);
    void MakeShadowMap(int size);
    void MakeMaterials();
    // The mesh's buffers, made on first use.
    GpuMesh& Gpu(const MeshShape& shape);
    std::unique_ptr<GpuMesh> MakeGpuMesh(const engine::Mesh& mesh);
    // Chooses the view's lights and collects what it draws into `list`.
    void Collect(engine::World& world, const DrawView& view);
    // A pass over what is drawn already, with its depth cleared: the held weapon, a weapon camera.
    void DrawOver(engine::World& world, const DrawView& view);
    // The sun's map round `center`, its casters less what `view` would not draw.
    void DrawShadows(const engine::Vec3& center, const DrawView& view);
    void DrawSky(const DrawView& view);
    void DrawMeshes(const DrawView& view, bool transparent);
    void SetMeshUniforms(const MeshProgram& program, const DrawView& view);
    // `adding`: the billboards add light (glows) instead of covering what is behind.
    void DrawBillboards(const DrawView& view, const std::vector<Billboard>& billboards, bool fog, bool adding = false);
    // The particles, sprites and trails, then the world-space canvases.
    void DrawEffects(const DrawView& view);
    void DrawInstances(const MeshShape& shape, const std::vector<Instance>& instances);
    // The mesh's bounds and edge darkening, for the mesh program in use.
    void SetShapeUniforms(const MeshProgram& program, const MeshShape& shape);
    void UseLights(unsigned mask);

    DrawList list;
    MeshProgram meshPrograms[2];  // without and with point lights
    unsigned shadowProgram = 0, skyProgram = 0, billboardProgram = 0;
    unsigned instanceBuffer = 0, billboardVao = 0, billboardBuffer = 0, skyVao = 0;
    unsigned shadowFramebuffer = 0, shadowTexture = 0, materialTexture = 0;
    // The detail read's own sampler over the same texture: the nearest size, as its blotches hide
    // the step between sizes, so trilinear on High costs it no second read.
    unsigned detailSampler = 0;
    int shadowSize = 0;
    LookFeatures look;
    std::optional<LookFeatures> lookOverride;
    std::optional<LookFeatures> failedLook;
    bool software = false;  // a software renderer: Auto is Low
    std::unordered_map<const MeshShape*, std::unique_ptr<GpuMesh>> meshes;
    unsigned lightsInUse = ~0u;  // the mask last given to the mesh program
    engine::Mat4 lightViewProjection{1.0f};
    bool shadowValid = false;  // the map holds the casters as of `shadowAge` frames ago
    int shadowAge = 0;
    engine::Vec3 shadowSun{0.0f}, shadowCenter{0.0f};
    RenderStats stats;
};

}  // namespace client
