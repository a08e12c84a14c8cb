#pragma once
// The CPU half of drawing: from the World's render state to what one view draws, with no
// OpenGL, so it runs (and is tested) without a display.
//
// Each frame, Begin finds the main camera, the other live cameras (weapon cameras) and what each
// films, the sun and the scope reticles. Then, per view: ChooseLights keeps the point lights that
// matter most, Collect gathers the mesh renderers that view sees into groups, one per mesh, and
// the particles, sprites and trail segments into billboards sorted far to near. CollectCasters
// gathers the shadow map's own groups. The GL half uploads and draws exactly these lists.
//
// World-space canvases (enemies' health bars) become camera-facing quads of their own, drawn in
// a pass that tests against the scene's depth: a canvas off screen is left out here, one behind
// a wall is hidden by that test.
//
// Groups come in the order their mesh was first met; opaque instances near to far (so the depth
// test spares hidden pixels their shading), blended ones in render-state order. A round built-in
// shape small on screen is grouped under its coarse version, and a part a few pixels across (a
// far wolf's ears) is left out of the view and of the shadow map.
//
// Begin works out every mesh renderer's world bounds once (PlacedRenderer); each view and the shadow
// map read them from there.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Camera;
class Canvas;
class GameObject;
class Mesh;
class MeshRenderer;
struct PlayerSettings;
class ViewShake;
enum class SurfaceMaterial;
class World;
}  // namespace engine

namespace client {

// What grouping and culling need of a mesh, made once per mesh.
struct MeshShape {
    std::shared_ptr<const engine::Mesh> mesh;  // held so the cache key stays valid
    engine::Vec3 center{0.0f};                 // of its bounds, in its own space
    float radius = 0.0f;                       // half the bounds' diagonal
    bool closed = false;                       // every edge joins two triangles: the shadow pass may cull
    bool box = false;                          // every normal along an axis: the shader may darken its edges
    // Fewer segments, for the shadow map and small on screen (built-in round shapes only). Its
    // bounds are the full shape's, so both versions are kept or dropped together.
    std::unique_ptr<MeshShape> coarse;
};

// One instance as the mesh shader reads it: the model matrix (column-major), the tint and the
// layer of its surface's texture (MaterialLayer).
struct Instance {
    float model[16];
    float color[4];
    float material;
};

// The texture layer (client/MaterialTextures.h) a renderer of `material` draws with: Auto is the
// fine noise, or the plain colour on a blended mesh.
int MaterialLayer(engine::SurfaceMaterial material, bool blended);

// One quad: centre, two half-axes, colour, and its shape: square (0), round (1), or a round glow
// (2 plus its heat, 0..1: how white its core burns), which is drawn adding light.
struct Billboard {
    float center[3];
    float axisX[3];
    float axisY[3];
    float color[4];
    float round;
};

struct DrawGroup {
    const MeshShape* mesh;
    std::vector<Instance> plain;  // out of every point light's reach
    std::vector<Instance> lit;    // within reach of one of `lights`
    unsigned lights = 0;          // bit i: PointLights()[i] reaches an instance in `lit`
};

struct PointLight {
    engine::Vec3 position;
    float range;
    engine::Vec4 color;  // rgb times intensity; w: cosine of the spot's half-angle, -2 for a point
    engine::Vec3 direction;
    float intensity;  // what `color` was multiplied by
};

struct DrawView {
    const engine::Camera* camera;
    engine::Mat4 view, projection, viewProjection;
    engine::Vec3 position;
    float pixelsPerUnit;  // on-screen radius in pixels of one metre at one metre's distance
    // What the camera's parent carries (the held weapon) moves with the view, not the world:
    // while the view is kicked or shaken, whatever lies below `held` is drawn through
    // `heldModel` × its own matrix, so it stays steady in the view and rises with the kick.
    // (A weapon's own camera draws it in a pass of its own instead: `heldPass`.)
    const engine::GameObject* held = nullptr;
    engine::Mat4 heldModel{1.0f};
    bool heldPass = false;  // the held weapon's own pass (see DrawList::HeldView)

    // `camera` seen in a framebuffer of `width` × `height` pixels, turned by `shake` when given
    // (look only: the camera itself, and so every aim, stays where it is).
    static DrawView Of(const engine::Camera& camera, int width, int height, const engine::ViewShake* shake = nullptr);
};

// The first live directional light, else a soft default so no scene is black.
struct Sun {
    engine::Vec3 direction{0.0f, -1.0f, 0.0f};  // unit, the way the light travels
    engine::Vec3 color{1.0f};                   // times its intensity
    float intensity = 1.0f;
    bool shadows = false;
};

// A scope's reticle to draw over the whole view: a live sprite marked `reticle` (a texture
// stands in for it in the data; the interface draws it from shapes, centred, as seen through the
// scope's glass).
struct ScopeReticle {
    std::string style;  // the sprite name
    engine::Vec4 tint{1.0f};
};

// A slider's colours, the same on the screen and in the world: a dark back, and a fill in the
// player's palette (green when full and red when empty by default), so a health bar needs no legend.
engine::Vec4 SliderBackColour();
engine::Vec4 SliderFillColour(const engine::PlayerSettings& settings, float fraction);

class DrawList {
public:
    static constexpr int kMaxLights = 8;  // the mesh shader's slots
    // A round shape whose on-screen radius is below this many pixels is grouped as its coarse version.
    static constexpr float kCoarseBelowPixels = 48.0f;
    // A renderer whose bounds' on-screen radius is below this many pixels is not drawn, nor casts
    // a shadow: at that size a part is a speck that shimmers more than it shows. Whole figures
    // stay far above it in an arena; only their smallest parts reach it (a wolf's ears past 27 m
    // at 720 lines).
    static constexpr float kDetailBelowPixels = 2.0f;
    // Opaque meshes of more than this world radius (ground, walls) go to the late groups.
    static constexpr float kLateRadius = 6.0f;

    // The frame's cameras, sun and reticles; everything below reads them.
    void Begin(engine::World& world);
    engine::Camera* MainCamera() const { return main; }
    std::span<engine::Camera* const> OverlayCameras() const { return overlayCameras; }  // by depth
    const Sun& FrameSun() const { return sun; }
    const std::vector<ScopeReticle>& Reticles() const { return reticles; }
    // The held weapon's view, when the main camera is a weapon's (`Camera::weaponView`, with a
    // parent): seen from the eye, and turned as, the camera gives for where it is,
    // widened on screens narrower than its `weaponMinAspect` while at the hip. Its Collect takes
    // only the renderers below the camera's parent, which the main camera's leaves out.
    std::optional<DrawView> HeldView(int width, int height) const;

    // The point lights `view` uses, nearest the viewer first, at most kMaxLights.
    void ChooseLights(engine::World& world, const DrawView& view);
    // What `view` draws: for the main camera everything not filmed by another camera (nor held),
    // for any other camera only the renderers below its object, for the held view only the held
    // weapon's. Call ChooseLights for the view first.
    void Collect(engine::World& world, const DrawView& view);
    // Every shadow-casting opaque renderer `lightViewProjection` takes in, whichever camera draws
    // it, as its coarse version where it has one; closed meshes' groups first. Given `view`, a
    // renderer too small to be drawn in it casts nothing either.
    void CollectCasters(const engine::Mat4& lightViewProjection, const DrawView* view = nullptr);
    bool AnythingCollected() const;

    // Opaque, drawn first; opaque and large (ground, walls), after the rest; blended, after the
    // sky; the shadow pass's own.
    const std::vector<DrawGroup>& Groups() const { return groups; }
    const std::vector<DrawGroup>& LateGroups() const { return lateGroups; }
    const std::vector<DrawGroup>& TransparentGroups() const { return transparentGroups; }
    const std::vector<DrawGroup>& CasterGroups() const { return casterGroups; }
    const std::vector<Billboard>& Billboards() const { return billboards; }  // far to near
    const std::vector<Billboard>& Glows() const { return glows; }            // drawn adding light, after them
    // The world-space canvases the view sees, far to near, each one's shapes in its draw order
    // (parents before children, a slider's back before its fill).
    const std::vector<Billboard>& CanvasQuads() const { return canvasQuads; }
    const std::vector<PointLight>& PointLights() const { return pointLights; }

    const MeshShape& Shape(const std::shared_ptr<const engine::Mesh>& mesh);

private:
    // A mesh renderer as this frame's views read it.
    struct PlacedRenderer {
        engine::MeshRenderer* renderer;
        const MeshShape* shape;
        engine::Mat4 model;           // its LocalToWorld
        engine::Vec3 center;          // of its bounds, in the world
        float radius;                 // of its bounds, in the world
        const engine::Camera* owner;  // the overlay camera whose rig holds it, null for the main camera's
    };
    struct Rig {
        engine::GameObject* root;
        const engine::Camera* camera;
    };
    // The overlay camera whose rig holds `object`, or null for the main camera's.
    const engine::Camera* OwnerCamera(engine::GameObject& object) const;
    // True when the view of `camera` (null: the main camera's) draws `object`.
    bool Films(const engine::Camera* camera, engine::GameObject& object) const {
        return (rigs.empty() ? nullptr : OwnerCamera(object)) == camera;
    }
    // The world-space canvases `camera`'s view sees into `canvasQuads`; `right` and `up` are its axes.
    void CollectCanvases(engine::World& world, const DrawView& view, const engine::Camera* camera, engine::Vec3 right,
                         engine::Vec3 up);

    std::unordered_map<const engine::Mesh*, std::unique_ptr<MeshShape>> shapes;
    std::vector<PlacedRenderer> placedRenderers;  // every drawable mesh renderer, as of Begin
    engine::Camera* main = nullptr;
    engine::GameObject* weapon = nullptr;  // the main camera's parent when it is a weapon's; its rig is keyed by `main`
    std::vector<engine::Camera*> overlayCameras;  // live cameras other than the main one, by depth
    std::vector<Rig> rigs;                        // the object below which each of them films
    Sun sun;
    std::vector<ScopeReticle> reticles;
    std::vector<DrawGroup> groups, lateGroups, transparentGroups, casterGroups;
    std::vector<PointLight> pointLights;
    std::vector<Billboard> billboards, glows;
    std::vector<Billboard> canvasQuads, canvasScratch;
};

}  // namespace client
