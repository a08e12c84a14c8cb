#pragma once
// Draws the World's render state with OpenGL: lit instanced meshes, a sun shadow, sky, fog,
// blended particles, sprites and trails; one pass per camera.
//
// The main camera draws the world. Every other live camera (a weapon camera) draws, after it and
// in depth order over a cleared depth buffer, only the renderers below its own object; those are
// left out of the main camera's pass, so the held weapon never clips into walls and keeps its
// own field of view.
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

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 core context. Fails (error set) when a shader does not build.
    static std::unique_ptr<SceneRenderer> Create(std::string& error);
    ~SceneRenderer();

    // Draws the whole frame into the current framebuffer of `width` × `height` pixels.
    void Draw(engine::World& world, int width, int height);
    const RenderStats& Stats() const { return stats; }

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
        std::vector<Instance> casters;  // drawn into the shadow map too
        std::vector<Instance> others;
    };
    struct View {
        engine::Camera* camera;
        engine::Mat4 view, projection, viewProjection;
        engine::Vec3 position;
    };

    SceneRenderer() = default;
    bool Build(std::string& error);
    GpuMesh* Upload(const std::shared_ptr<const engine::Mesh>& mesh);
    engine::GameObject* OwnerCamera(engine::GameObject& object, const engine::Camera* main) const;
    void Collect(engine::World& world, const engine::Camera* main, const engine::Camera* camera, const View& view);
    void DrawShadows(engine::World& world, const engine::Vec3& center);
    void DrawSky(const View& view, engine::Vec4 background);
    void DrawMeshes(const View& view, bool transparent);
    void DrawBillboards(const View& view);
    void DrawInstances(GpuMesh& mesh, const std::vector<Instance>& instances);
    void SetupLights(engine::World& world, const View& view);

    unsigned meshProgram = 0, shadowProgram = 0, skyProgram = 0, billboardProgram = 0;
    unsigned instanceBuffer = 0, billboardVao = 0, billboardBuffer = 0, skyVao = 0;
    unsigned shadowFramebuffer = 0, shadowTexture = 0;
    static constexpr int kShadowSize = 1024;
    std::unordered_map<const engine::Mesh*, std::unique_ptr<GpuMesh>> meshes;
    std::vector<Group> groups;
    std::vector<Group> transparentGroups;
    std::vector<Billboard> billboards;
    std::vector<engine::Camera*> overlayCameras;  // live cameras other than the main one, by depth
    engine::Mat4 lightViewProjection{1.0f};
    engine::Vec3 sunDirection{0.0f, -1.0f, 0.0f};
    engine::Vec3 sunColor{1.0f};
    bool shadowsOn = false;
    RenderStats stats;
};

}  // namespace client
