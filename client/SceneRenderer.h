#pragma once
// Draws the World's render state with OpenGL: lit instanced meshes, a sun shadow, sky, fog,
// blended particles, sprites and trails; one pass per camera.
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
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Camera;
class GameObject;
class Mesh;
class World;
}  // namespace engine

namespace client {

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int particles = 0;
};

// A scope's reticle to draw over the whole view: a live sprite marked `reticle` (a texture
// stands in for it in the data; the interface draws it from shapes, centred, as seen through the
// scope's glass).
struct ScopeReticle {
    std::string style;  // the sprite name
    engine::Vec4 tint{1.0f};
};

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 core context. Fails (error set) when a shader does not build.
    static std::unique_ptr<SceneRenderer> Create(std::string& error);
    ~SceneRenderer();

    // Draws the whole frame into the current framebuffer of `width` × `height` pixels.
    void Draw(engine::World& world, int width, int height);
    const RenderStats& Stats() const { return stats; }
    const std::vector<ScopeReticle>& Reticles() const { return reticles; }  // as of the last Draw

private:
    struct GpuMesh;
    struct Instance {
        float model[16];
        float color[4];
    };
    struct Billboard {  // one quad: centre, two half-axes, colour, round (1) or square (0)
        float center[3];
        float axisX[3];
        float axisY[3];
        float color[4];
        float round;
    };
    struct Group {
        GpuMesh* mesh;
        std::vector<Instance> plain;  // out of every point light's reach
        std::vector<Instance> lit;    // within reach of one of `lights`
        unsigned lights = 0;          // bit i: pointLights[i] reaches an instance in `lit`
    };
    struct View {
        engine::Camera* camera;
        engine::Mat4 view, projection, viewProjection;
        engine::Vec3 position;
        float pixelsPerUnit;  // on-screen radius in pixels of one metre at one metre's distance
    };
    struct PointLight {
        engine::Vec3 position;
        float range;
        engine::Vec4 color;  // rgb times intensity; w: cosine of the spot's half-angle, -2 for a point
        engine::Vec3 direction;
    };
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
    GpuMesh* Upload(const std::shared_ptr<const engine::Mesh>& mesh);
    std::unique_ptr<GpuMesh> MakeGpuMesh(const std::shared_ptr<const engine::Mesh>& mesh);
    // The overlay camera whose rig holds `object`, or null for the main camera's.
    const engine::Camera* OwnerCamera(engine::GameObject& object) const;
    void Collect(engine::World& world, const engine::Camera* main, const engine::Camera* camera, const View& view);
    void DrawShadows(engine::World& world, const engine::Vec3& center);
    void DrawSky(const View& view);
    void DrawMeshes(const View& view, bool transparent);
    void SetMeshUniforms(const MeshProgram& program, const View& view);
    void DrawBillboards(const View& view);
    void DrawInstances(GpuMesh& mesh, const std::vector<Instance>& instances);
    bool AnythingCollected() const;
    void ChooseLights(engine::World& world, const View& view);
    void UseLights(unsigned mask);

    MeshProgram meshPrograms[2];  // without and with point lights
    unsigned shadowProgram = 0, skyProgram = 0, billboardProgram = 0;
    unsigned instanceBuffer = 0, billboardVao = 0, billboardBuffer = 0, skyVao = 0;
    unsigned shadowFramebuffer = 0, shadowTexture = 0;
    static constexpr int kShadowSize = 1024;
    std::unordered_map<const engine::Mesh*, std::unique_ptr<GpuMesh>> meshes;
    std::vector<Group> groups;             // opaque, drawn first
    std::vector<Group> lateGroups;         // opaque and large on screen (ground, walls): after the rest
    std::vector<Group> transparentGroups;  // blended, after the sky
    std::vector<Group> casterGroups;       // the shadow pass's own
    std::vector<PointLight> pointLights;   // nearest the viewer first, at most the shader's slots
    unsigned lightsInUse = ~0u;            // the mask last given to the mesh program
    std::vector<Billboard> billboards;
    std::vector<ScopeReticle> reticles;
    struct Rig {
        engine::GameObject* root;
        const engine::Camera* camera;
    };
    std::vector<engine::Camera*> overlayCameras;  // live cameras other than the main one, by depth
    std::vector<Rig> rigs;                        // the object below which each of them films
    engine::Mat4 lightViewProjection{1.0f};
    engine::Vec3 sunDirection{0.0f, -1.0f, 0.0f};
    engine::Vec3 sunColor{1.0f};
    bool shadowsOn = false;
    bool shadowValid = false;  // the map holds the casters as of `shadowAge` frames ago
    int shadowAge = 0;
    engine::Vec3 shadowSun{0.0f}, shadowCenter{0.0f};
    RenderStats stats;
};

}  // namespace client
