/*
 * Turns the World's mesh renderers, sprites, particles, trails and world-space canvases into
 * per-mesh instance lists and view-facing quads, one view at a time. Begin comes first: it picks
 * the sun and the cameras, works out which camera owns each mesh part, and copies the placed parts
 * that Collect and CollectCasters then read. ChooseLights has to run before Collect for the same
 * view, because the light masks Collect builds are bit positions in the list ChooseLights fills.
 * Collect replaces the results of the previous view, so they must be used before it is called
 * again. Mesh shapes are cached across calls, and groups refer to them by pointer.
 */
#include "client/DrawList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/ViewShake.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"

namespace client {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

// Six inward-facing planes taken from a combined view and projection matrix. A point is inside a
// plane when dot(xyz, point) + w is not negative.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // Transposing turns the matrix rows into columns, so t[3] + t[0] is the row sum that
        // states clip x >= -w, and t[3] - t[0] states x <= w.
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // Scales each plane to a unit normal so that Sees gets distances in world units and can
        // compare them with a radius.
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    // Tests a sphere against each plane in turn. The answer errs towards true: a sphere beyond a
    // corner of the frustum can pass, but one that reaches inside is not rejected.
    bool Sees(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// Length of the longest basis column, used to scale a bounding radius. A model scaled by (1, 3, 2)
// gives 3, so the sphere still covers the stretched axis.
float MaxScale(const Mat4& m) {
    return std::sqrt(std::max(
        {glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// The coarse version of a built-in round shape, or empty data for any other mesh. A mesh file may
// not take a built-in's name, but the vertex count is checked too, so nothing else is swapped.
engine::Mesh::Data CoarseShape(const engine::Mesh& mesh) {
    struct Shape {
        const char* name;
        engine::Mesh::Data full, coarse;
    };
    // Built once on the first call. The full versions are kept only so that their vertex and index
    // counts can be compared.
    static const Shape shapes[] = {
        {"Sphere", engine::primitives::Sphere(), engine::primitives::Sphere(0.5f, 12, 8)},
        {"Capsule", engine::primitives::Capsule(), engine::primitives::Capsule(0.5f, 2.0f, 12, 3)},
        {"Cylinder", engine::primitives::Cylinder(), engine::primitives::Cylinder(0.5f, 2.0f, 12)},
    };
    for (const Shape& s : shapes)
        if (mesh.Name() == s.name && mesh.Positions().size() == s.full.positions.size() &&
            mesh.Indices().size() == s.full.indices.size())
            return s.coarse;
    // Empty indices tell Shape that there is no coarse version to make.
    return {};
}

// True when every edge, matched by its end positions, is shared by exactly two triangles.
bool IsClosed(const engine::Mesh& mesh) {
    const auto positions = mesh.Positions();
    const auto indices = mesh.Indices();
    // Without this test a mesh with no triangles would count as closed, since all_of is true for
    // an empty map.
    if (indices.empty()) return false;
    // Welds vertices split for flat shading or seams by their quantised position.
    std::map<std::array<long, 3>, std::uint32_t> welded;
    std::vector<std::uint32_t> weld(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Rounds to steps of 0.0001 units: 0.50001 and 0.50002 both become 5000 and weld together.
        const std::array<long, 3> key{std::lround(positions[i].x * 1e4f), std::lround(positions[i].y * 1e4f),
                                      std::lround(positions[i].z * 1e4f)};
        // A new position gets the next free number, which is the map's size before the insertion.
        // A position seen before gives back its first number.
        weld[i] = welded.emplace(key, static_cast<std::uint32_t>(welded.size())).first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = weld[indices[t + e]], b = weld[indices[t + (e + 1) % 3]];
            if (a == b) continue;  // a degenerate triangle at a pole
            // Neighbouring triangles usually run along a shared edge in opposite directions, so
            // ordering the ends makes (7, 3) and (3, 7) the same key.
            if (a > b) std::swap(a, b);
            ++edges[{a, b}];
        }
    // A count of 1 is an open border, and 3 or more means several sheets meet at the edge. Either
    // makes the mesh open.
    return std::all_of(edges.begin(), edges.end(), [](const auto& e) { return e.second == 2; });
}

// Measures a mesh once so that later passes need not walk its vertices. Centre and radius are in
// mesh space; Begin moves them into the world.
std::unique_ptr<MeshShape> MakeShape(const std::shared_ptr<const engine::Mesh>& mesh) {
    auto shape = std::make_unique<MeshShape>();
    shape->mesh = mesh;
    shape->center = (mesh->BoundsMin() + mesh->BoundsMax()) * 0.5f;
    // Half the diagonal of the bounding box, so the sphere holds the whole box: a unit cube gives
    // about 0.866.
    shape->radius = glm::length(mesh->BoundsMax() - mesh->BoundsMin()) * 0.5f;
    shape->closed = IsClosed(*mesh);
    const auto normals = mesh->Normals();
    // True when every normal lies within about 2.6 degrees of an axis, whichever way it points. A
    // flat plane along the axes passes too, not just a cuboid.
    shape->box = std::all_of(normals.begin(), normals.end(), [](Vec3 n) {
        const Vec3 a = glm::abs(n);
        return std::max({a.x, a.y, a.z}) > 0.999f;
    });
    return shape;
}

// Billboard::round: a glow's value above kGlow is its heat, how white its core burns (0..1).
constexpr float kSquare = 0.0f, kRound = 1.0f, kGlow = 2.0f;

// The axes run from the centre to the edges, so callers pass half sizes. Each copy is as long as
// the destination array, which must therefore be no larger than the source vector.
Billboard MakeBillboard(Vec3 center, Vec3 ax, Vec3 ay, Vec4 color, float shape) {
    Billboard b;
    std::memcpy(b.center, &center, sizeof b.center);
    std::memcpy(b.axisX, &ax, sizeof b.axisX);
    std::memcpy(b.axisY, &ay, sizeof b.axisY);
    std::memcpy(b.color, &color, sizeof b.color);
    b.round = shape;
    return b;
}

// How far the held weapon is thrown back at the top of a kick, and how much of the view's rise
// it follows on top of staying in place.
constexpr float kRecoilMetresPerDegree = 0.006f;
constexpr float kRecoilTilt = 0.35f;
// A trail piece is split where its far end is more than this many times as far as its near
// end, so its pixel width holds along its length.
constexpr float kTrailDepthRatio = 1.5f;

// Where a world-space canvas's reference pixels land: its rectangle centred on its object,
// `worldSize` metres across, turned to the view.
struct CanvasPlacement {
    Vec3 origin, right, up;  // right and up: metres per reference pixel along the view's axes
    Vec2 resolution;
    void Add(const engine::ScreenRect& rect, Vec4 color, std::vector<Billboard>& out) const {
        if (rect.size.x <= 0.0f || rect.size.y <= 0.0f || color.w <= 0.0f) return;
        // Offset from the canvas centre in reference pixels, where y grows downwards. In a 200 by
        // 100 canvas a rectangle centred at (100, 20) gives (0, -30), and subtracting up * c.y
        // puts it 30 pixels' worth above the origin.
        const Vec2 c = rect.Center() - resolution * 0.5f;
        out.push_back(MakeBillboard(origin + right * c.x - up * c.y, right * (rect.size.x * 0.5f),
                                    up * (rect.size.y * 0.5f), color, kSquare));
    }
};

// The shapes of `object` and its shown descendants, parents first; a nested canvas is drawn
// on its own (or, screen-space, not here).
void AppendCanvasShapes(const engine::GameObject& object, bool root, const CanvasPlacement& place,
                        const engine::PlayerSettings& settings, std::vector<Billboard>& out) {
    // Returning here also leaves out the descendants, because they are reached only through this
    // call.
    if (!object.ActiveInHierarchy()) return;
    // The root is itself a canvas, so it has to be exempt or nothing would be drawn.
    if (!root && object.GetComponent<engine::Canvas>()) return;
    engine::ScreenRect rect;
    // An object without a rectangle draws nothing itself, but its children are still visited
    // below.
    if (engine::ComputeWorldCanvasRect(object, rect)) {
        // As on the screen, a canvas's own image is never drawn.
        if (const auto* image = object.GetComponent<engine::Image>(); image && image->IsEnabled() && !root)
            place.Add(rect, image->color, out);
        if (const auto* slider = object.GetComponent<engine::Slider>(); slider && slider->IsEnabled()) {
            // The back goes in before the fill, since quads within a canvas keep this order when
            // blended.
            place.Add(rect, SliderBackColour(), out);
            const float fill = slider->FillFraction();
            engine::ScreenRect full = rect;
            // Only the width shrinks, and Add takes the centre anew from the narrowed rectangle.
            full.size.x *= fill;
            if (fill > 0.0f) place.Add(full, SliderFillColour(settings, fill), out);
        }
    }
    for (const engine::Transform* child : object.GetTransform().Children())
        AppendCanvasShapes(child->GetGameObject(), false, place, settings, out);
}

// The group of `mesh` in `list`, added at the end when it has none yet.
DrawGroup& GroupOf(std::vector<DrawGroup>& list, const MeshShape* mesh) {
    // Matches by shape pointer, so the full and coarse versions of a mesh have separate groups.
    // The returned reference holds only until the next insertion into the same list, which may
    // move the groups.
    auto g = std::find_if(list.begin(), list.end(), [&](const DrawGroup& x) { return x.mesh == mesh; });
    if (g == list.end()) g = list.insert(list.end(), DrawGroup{mesh, {}, {}, 0});
    return *g;
}

}  // namespace

int MaterialLayer(engine::SurfaceMaterial material, bool blended) {
    using engine::SurfaceMaterial;
    // Auto means Plain for a blended surface and Noise for an opaque one.
    if (material == SurfaceMaterial::Auto) material = blended ? SurfaceMaterial::Plain : SurfaceMaterial::Noise;
    // The layer is the distance from Plain in the enum, so Plain is 0 and the order of the enum
    // values matters.
    return static_cast<int>(material) - static_cast<int>(SurfaceMaterial::Plain);
}

Vec4 SliderBackColour() { return Vec4(20.0f / 255.0f, 20.0f / 255.0f, 24.0f / 255.0f, 170.0f / 255.0f); }

Vec4 SliderFillColour(const engine::PlayerSettings& settings, float fraction) {
    Vec4 colour = settings.HealthBarRgba(std::clamp(fraction, 0.0f, 1.0f));
    // Replaces whatever alpha the settings give, so the fill is nearly opaque for each colour
    // chosen there.
    colour.w = 0.95f;
    return colour;
}

DrawView DrawView::Of(const engine::Camera& camera, int width, int height, const engine::ViewShake* shake) {
    // A height of 0 is raised to 1 to avoid dividing by zero.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    // The identity matrix and the 0 only hold the places of viewProjection and pixelsPerUnit,
    // which are set at the end once the view is final.
    DrawView v{
        &camera, camera.ViewMatrix(), camera.ProjectionMatrix(aspect), Mat4(1.0f), camera.GetTransform().Position(),
        0.0f};
    if (shake && !shake->Still()) {
        const Mat4 own = v.view;
        // Multiplying on the left turns the view about the eye itself, so the position stored
        // above stays right under shake.
        v.view = glm::mat4_cast(glm::inverse(engine::math::Euler(shake->Angles()))) * own;
        const Vec3 kick = shake->KickAngles();
        // Acts in the unshaken camera's own space. A kick of 2 about x shifts the weapon by 0.012
        // along z and tilts it by 0.7.
        const Mat4 recoil = glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, kick.x * kRecoilMetresPerDegree)) *
                            glm::mat4_cast(engine::math::Euler(kick * kRecoilTilt));
        // Takes a world point into the unshaken view, applies the recoil, then leaves through the
        // shaken view. Multiplied by v.view this comes to recoil * own, so the shake cancels out
        // and the weapon moves on screen only by its recoil.
        v.heldModel = glm::inverse(v.view) * recoil * own;
        // Everything under the camera's parent counts as held. Without a parent held stays unset,
        // and Collect then ignores heldModel.
        if (const engine::Transform* parent = camera.GetTransform().Parent()) v.held = &parent->GetGameObject();
    }
    v.viewProjection = v.projection * v.view;
    // How many pixels one unit covers at distance 1. With a 60 degree vertical field of view and
    // 1080 rows it is about 935, so a radius of 0.5 at distance 10 spans about 47 pixels.
    v.pixelsPerUnit = v.projection[1][1] * 0.5f * static_cast<float>(height);
    return v;
}

// Returns the cached shape of a mesh, building it on first use. Shapes live on the heap, so
// references stay valid while the map grows; placed parts and groups rely on that.
const MeshShape& DrawList::Shape(const std::shared_ptr<const engine::Mesh>& mesh) {
    auto found = shapes.find(mesh.get());
    if (found != shapes.end()) return *found->second;
    std::unique_ptr<MeshShape> shape = MakeShape(mesh);
    engine::Mesh::Data coarse = CoarseShape(*mesh);
    // If the coarse mesh can't be created, shape->coarse stays empty and the full mesh is used at
    // every distance.
    if (!coarse.indices.empty()) {
        std::string error;
        if (auto made = engine::Mesh::Create(mesh->Name() + " (coarse)", std::move(coarse), error)) {
            shape->coarse = MakeShape(made);
            // Both versions report the same sphere, so a change of detail does not change the
            // bounds.
            shape->coarse->center = shape->center;
            shape->coarse->radius = shape->radius;
        }
    }
    // Taken before the move below, which leaves `shape` null while the object itself stays where
    // it is.
    const MeshShape& raw = *shape;
    shapes.emplace(mesh.get(), std::move(shape));
    return raw;
}

// Takes the snapshot that the collecting methods work from. Objects moved afterwards keep their
// old place in the mesh lists until the next call.
void DrawList::Begin(engine::World& world) {
    engine::RenderState& state = world.Render();
    reticles.clear();
    for (engine::SpriteRenderer* s : state.SpriteRenderers())
        if (s->reticle) reticles.push_back({s->sprite, s->color});
    main = state.MainCamera();

    // The default sun, used only when the scene has no directional light. Its colour is already
    // multiplied by its intensity, as for a real light below.
    sun = {glm::normalize(Vec3(0.35f, -0.8f, 0.45f)), Vec3(1.0f, 0.95f, 0.85f) * 0.9f, 0.9f, true};
    for (engine::Light* l : state.Lights()) {
        if (l->lightType != engine::LightType::Directional) continue;
        // The first directional light wins, even at zero intensity, so a scene can turn the sun
        // off without getting the default back.
        sun.direction = glm::normalize(l->GetTransform().Forward());
        sun.color = Vec3(l->color) * l->intensity;
        sun.intensity = l->intensity;
        sun.shadows = l->shadows != engine::LightShadows::None && l->intensity > 0.0f;
        break;
    }

    overlayCameras.clear();
    for (engine::Camera* c : state.Cameras())
        if (c != main) overlayCameras.push_back(c);
    // A stable sort keeps cameras of equal depth in the state's own order.
    std::stable_sort(overlayCameras.begin(), overlayCameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
    rigs.clear();
    for (engine::Camera* c : overlayCameras) rigs.push_back({&c->GetGameObject(), c});
    const engine::Transform* parent = main ? main->GetTransform().Parent() : nullptr;
    // The weapon is the main camera's parent, and only when that camera asks for a weapon view.
    // Its rig names the main camera as owner, which is how Collect tells weapon parts from world
    // parts, whose owner is null.
    weapon = main && main->weaponView && parent ? &parent->GetGameObject() : nullptr;
    if (weapon) rigs.push_back({weapon, main});

    placedRenderers.clear();
    for (engine::MeshRenderer* r : state.MeshRenderers()) {
        // Fully transparent parts are dropped here, so neither the views nor the shadow pass has
        // to look at them.
        if (!r->mesh || r->color.w <= 0.0f) continue;
        engine::GameObject& object = r->GetGameObject();
        const MeshShape& shape = Shape(r->mesh);
        const Mat4& model = object.GetTransform().LocalToWorld();
        // The matrix, world centre and scaled radius are worked out once and shared by each view
        // and shadow pass. With no rigs the walk up the hierarchy is skipped.
        placedRenderers.push_back({r, &shape, model, Vec3(model * Vec4(shape.center, 1.0f)),
                                   shape.radius * MaxScale(model), rigs.empty() ? nullptr : OwnerCamera(object)});
    }
}

// Builds the view for the held weapon's own pass, or nothing when there is no such weapon. It
// starts from an unshaken DrawView::Of, so view.held stays null and no recoil matrix is applied.
std::optional<DrawView> DrawList::HeldView(int width, int height) const {
    if (!main || !weapon) return std::nullopt;
    const engine::Transform& root = weapon->GetTransform();
    const engine::Transform& eye = main->GetTransform();
    const Vec3 local = eye.LocalPosition();
    const float hip = main->HipShare(local);
    DrawView v = DrawView::Of(*main, width, height);
    v.heldPass = true;
    // Replaces the camera's position with the weapon eye. This must come before the view matrix,
    // which is built from it, and Collect measures its distances from it too.
    v.position = root.TransformPoint(main->WeaponEye(local));
    v.view = glm::inverse(glm::translate(Mat4(1.0f), v.position) *
                          glm::mat4_cast(eye.Rotation() * main->WeaponEyeTurn(local)));
    // Narrower than `minAspect`: the focal lengths shrink so the hip view reaches as far sideways.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    // With weaponMinAspect 1.6 and a window aspect of 0.8 the ratio is 2: a hip share of 1 widens
    // by 2, and a share of 0 leaves the projection alone. Wider windows give 1.
    const float widen = 1.0f + (std::max(1.0f, main->weaponMinAspect / std::max(aspect, 1e-3f)) - 1.0f) * hip;
    // Both axes are divided alike so the weapon keeps its proportions.
    v.projection[0][0] /= widen;
    v.projection[1][1] /= widen;
    // Of worked out these two from the old view and projection, so they have to be computed again.
    v.viewProjection = v.projection * v.view;
    v.pixelsPerUnit = v.projection[1][1] * 0.5f * static_cast<float>(height);
    return v;
}

// Walks up from the object itself, so the nearest rig root wins when rigs are nested. Null means
// the object belongs to the main view of the world.
const engine::Camera* DrawList::OwnerCamera(engine::GameObject& object) const {
    for (engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (const Rig& rig : rigs)
            if (rig.root == &t->GetGameObject()) return rig.camera;
    return nullptr;
}

void DrawList::ChooseLights(engine::World& world, const DrawView& view) {
    struct Candidate {
        float distance;
        engine::Light* light;
    };
    std::vector<Candidate> candidates;
    for (engine::Light* l : world.Render().Lights()) {
        // Directional lights are left to the sun chosen in Begin.
        if (l->lightType == engine::LightType::Directional || l->intensity <= 0.0f || l->range <= 0.0f) continue;
        // Distance to the edge of the light's reach, negative when the viewer is within it. A
        // light 10 away with range 12 scores -2 and goes before one 5 away with range 2, which
        // scores 3.
        const float d = glm::length(l->GetTransform().Position() - view.position) - l->range;
        candidates.push_back({d, l});
    }
    // The lights nearest the viewer matter most; beyond the shader's slots the rest are left out.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    pointLights.clear();
    for (const Candidate& c : candidates) {
        if (pointLights.size() == kMaxLights) break;
        const engine::Light& l = *c.light;
        pointLights.push_back({l.GetTransform().Position(), std::max(l.range, 0.01f),
                               Vec4(Vec3(l.color) * l.intensity, 0.0f), l.GetTransform().Forward(), l.intensity});
        // The fourth component holds the cosine of half the cone: a 90 degree spot gives about
        // 0.707. A point light gets -2, which no cosine can be. The clamp keeps the half angle
        // under 90 degrees.
        pointLights.back().color.w = l.lightType == engine::LightType::Spot
                                         ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f))
                                         : -2.0f;
    }
}

void DrawList::Collect(engine::World& world, const DrawView& view) {
    // Groups stay from frame to frame, emptied, so each mesh keeps its place in the draw order.
    for (std::vector<DrawGroup>* list : {&groups, &lateGroups, &transparentGroups})
        for (DrawGroup& g : *list) g.plain.clear(), g.lit.clear(), g.lights = 0;
    billboards.clear();
    glows.clear();
    // Names the owner to look for: the main camera for the held weapon's pass, null for the main
    // view, and the camera itself for an overlay view.
    const engine::Camera* wanted = view.heldPass ? main : view.camera == main ? nullptr : view.camera;
    const Frustum frustum(view.viewProjection);
    auto mine = [&](engine::GameObject& object) { return Films(wanted, object); };
    // The held weapon's own matrix, or null for what stays in the world.
    auto heldBy = [&](const engine::GameObject& object) -> const Mat4* {
        if (!view.held) return nullptr;
        for (const engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
            if (&t->GetGameObject() == view.held) return &view.heldModel;
        return nullptr;
    };

    for (const PlacedRenderer& part : placedRenderers) {
        if (part.owner != wanted) continue;
        engine::MeshRenderer* r = part.renderer;
        const MeshShape* shape = part.shape;
        // The held weapon's matrix is a rotation and a shift: the radius stays.
        const Mat4* held = heldBy(r->GetGameObject());
        const Mat4 model = held ? *held * part.model : part.model;
        // The stored centre lacks the recoil and shake, so it is moved as well; otherwise culling
        // would test the weapon's old place.
        const Vec3 center = held ? Vec3(*held * Vec4(part.center, 1.0f)) : part.center;
        const float radius = part.radius;
        if (!frustum.Sees(center, radius)) continue;
        // The floor avoids a division by zero when the eye sits on the part's centre.
        const float distance = std::max(glm::length(center - view.position), 1e-3f);
        const float pixels = radius * view.pixelsPerUnit / distance;
        if (pixels < kDetailBelowPixels) continue;
        // Culling and size used the full shape's sphere; only the mesh to be drawn changes here.
        if (shape->coarse && pixels < kCoarseBelowPixels) shape = shape->coarse.get();
        const bool transparent = r->color.w < 0.999f;
        // Transparency is decided first, so a large blended part still goes to the transparent
        // list.
        DrawGroup& g = GroupOf(transparent ? transparentGroups : radius > kLateRadius ? lateGroups : groups, shape);
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
        std::memcpy(instance.color, glm::value_ptr(r->color), sizeof instance.color);
        instance.material = static_cast<float>(MaterialLayer(r->material, transparent));
        unsigned reach = 0;
        for (std::size_t i = 0; i < pointLights.size(); ++i) {
            const float d = radius + pointLights[i].range;
            const Vec3 offset = center - pointLights[i].position;
            // Sets bit i when the part's sphere overlaps the light's: radius 1 and range 5 touch
            // at centres less than 6 apart. The cone of a spot is not considered. The mask is an
            // unsigned int, so kMaxLights must not exceed its bits.
            if (glm::dot(offset, offset) < d * d) reach |= 1u << i;
        }
        (reach ? g.lit : g.plain).push_back(instance);
        // The group's mask is the union over its instances, so it can name lights that miss some
        // of them.
        g.lights |= reach;
    }

    // Opaque instances near to far, so the depth test spares the pixels a nearer figure covers
    // from shading (a crowd overlaps itself many times over).
    const auto nearToFar = [&](const Instance& a, const Instance& b) {
        // Elements 12 to 14 are the translation, the model's origin rather than its bounding
        // centre. That is close enough here, as the order affects cost and not the picture.
        const Vec3 pa = Vec3(a.model[12], a.model[13], a.model[14]) - view.position;
        const Vec3 pb = Vec3(b.model[12], b.model[13], b.model[14]) - view.position;
        return glm::dot(pa, pa) < glm::dot(pb, pb);
    };
    for (std::vector<DrawGroup>* list : {&groups, &lateGroups})
        for (DrawGroup& g : *list) {
            std::sort(g.plain.begin(), g.plain.end(), nearToFar);
            std::sort(g.lit.begin(), g.lit.end(), nearToFar);
        }

    engine::RenderState& state = world.Render();
    // The columns of the inverse view are the view's axes in world space. They include any shake,
    // so billboards face the view that is really drawn.
    const Vec3 right = glm::inverse(view.view)[0];
    const Vec3 up = glm::inverse(view.view)[1];
    const Vec3 forward = glm::inverse(view.view)[2];
    auto push = [&](Vec3 center, Vec3 ax, Vec3 ay, Vec4 color, float shape) {
        (shape >= kGlow ? glows : billboards).push_back(MakeBillboard(center, ax, ay, color, shape));
    };
    auto particles = [&](std::span<const engine::Particle> list, const Mat4* held) {
        for (const engine::Particle& particle : list) {
            // A particle without a lifetime counts as fully aged, which makes its alpha 0.
            const float life = particle.lifetime > 0.0f ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f)
                                                        : 1.0f;
            // Fade out and swell over the lifetime: sparks and smoke both read better. Chunks
            // (debris, brass) stay solid until late.
            Vec4 color = particle.color;
            // At half its life a chunk has lost about 6 percent of its alpha, the other looks 25
            // percent.
            const float fading = particle.look == engine::ParticleLook::Chunk ? life * life * life * life : life * life;
            color.w *= 1.0f - fading;
            // A size of 0.2 with grow 1 goes from a half size of 0.1 to 0.2. The floor stops a
            // negative grow from turning the quad inside out.
            const float half = particle.size * 0.5f * std::max(1.0f + particle.grow * life, 0.0f);
            const Vec3 at = held ? Vec3(*held * Vec4(particle.position, 1.0f)) : particle.position;
            if (!frustum.Sees(at, half)) continue;
            if (particle.look == engine::ParticleLook::Chunk) {
                // A chunk turns in the view plane as it flies.
                const float a = particle.spin * particle.age;
                const Vec3 ax = (right * std::cos(a) + up * std::sin(a)) * half;
                const Vec3 ay = (up * std::cos(a) - right * std::sin(a)) * half;
                push(at, ax, ay, color, kSquare);
            } else {
                // A glow cools as it ages: its white core fades first.
                push(at, right * half, up * half, color,
                     particle.look == engine::ParticleLook::Glow ? kGlow + (1.0f - life) : kRound);
            }
        }
    };
    for (engine::ParticleSystem* p : state.ParticleSystems())
        if (mine(p->GetGameObject())) particles(p->Particles(), heldBy(p->GetGameObject()));
    // Loose particles have no object that could place them under a rig, so they appear only in the
    // main view.
    if (!wanted) particles(state.LooseParticles(), nullptr);
    for (engine::SpriteRenderer* s : state.SpriteRenderers()) {
        engine::GameObject& object = s->GetGameObject();
        if (s->reticle || !mine(object)) continue;  // reticles go over the view, not into the world
        const engine::Transform& t = object.GetTransform();
        const Mat4* held = heldBy(object);
        const Vec3 scale = t.LossyScale();
        const Vec2 half = s->size * 0.5f * Vec2(scale.x, scale.y);
        Vec3 ax = s->billboard ? right : t.TransformDirection(Vec3(1, 0, 0));
        Vec3 ay = s->billboard ? up : t.TransformDirection(Vec3(0, 1, 0));
        Vec3 at = t.Position();
        if (held) {
            at = Vec3(*held * Vec4(at, 1.0f));
            // A w of 0 applies the turn without the shift. Billboards keep the view's own axes.
            if (!s->billboard) ax = Vec3(*held * Vec4(ax, 0.0f)), ay = Vec3(*held * Vec4(ay, 0.0f));
        }
        push(at, ax * half.x, ay * half.y, s->color, kSquare);
    }
    const float nearPlane = std::max(view.camera->nearClipPlane, 1e-3f);
    for (engine::TrailRenderer* trail : state.Trails()) {
        if (!mine(trail->GetGameObject())) continue;
        const auto points = trail->Points();
        const double now = world.Time().time;
        const bool bounded = trail->minPixelWidth > 0.0f || trail->maxPixelWidth > 0.0f;
        // Half widths per unit of depth: 2 pixels at 1000 pixels per unit is 0.001, so 0.02 at
        // depth 20.
        const float minHalf = std::max(trail->minPixelWidth, 0.0f) * 0.5f / view.pixelsPerUnit;
        // The upper bound is raised to the lower one if needed, because std::clamp requires them
        // in order. Without a limit the largest float stands in.
        const float maxHalf = trail->maxPixelWidth > 0.0f
                                  ? std::max(trail->maxPixelWidth * 0.5f / view.pixelsPerUnit, minHalf)
                                  : std::numeric_limits<float>::max();
        // Each piece joins a point to the one before it, so a trail needs at least two points to
        // show.
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Vec3 a = points[i - 1].position, b = points[i].position;
            const float age = trail->time > 0.0f ? static_cast<float>((now - points[i].time) / trail->time) : 1.0f;
            const float fade = std::clamp(1.0f - age, 0.0f, 1.0f);
            Vec4 color = trail->color;
            color.w *= fade;
            // The trail narrows as it fades. With a minimum pixel width the narrowing stops there
            // and only the alpha goes on to 0.
            const float half = trail->width * 0.5f * fade;
            // A bounded width is held in pixels along the piece: split it where its depth changes
            // much (a tracer leaving the muzzle runs from under a metre to several).
            const float depthA = std::max(glm::dot(a - view.position, forward), nearPlane);
            // Both depths are kept at or beyond the near plane, so the ratio below stays finite
            // and positive even for points behind the viewer.
            const float depthB = std::max(glm::dot(b - view.position, forward), nearPlane);
            int pieces = 1;
            if (bounded) {
                const float ratio = std::max(depthA, depthB) / std::min(depthA, depthB);
                // Depths 1 and 8 give log 8 / log 1.5, about 5.1, hence 6 pieces of equal length.
                // Equal depths give 0, which is raised to 1.
                pieces = std::clamp(static_cast<int>(std::ceil(std::log(ratio) / std::log(kTrailDepthRatio))), 1, 16);
            }
            for (int k = 0; k < pieces; ++k) {
                const Vec3 from = glm::mix(a, b, static_cast<float>(k) / static_cast<float>(pieces));
                const Vec3 to = glm::mix(a, b, static_cast<float>(k + 1) / static_cast<float>(pieces));
                const Vec3 middle = (from + to) * 0.5f;
                // Perpendicular to both the piece and the line to the eye, so the strip shows its
                // broad side to the viewer.
                Vec3 side = glm::cross(to - from, view.position - middle);
                // The cross product vanishes for a piece of no length or one pointing straight at
                // the eye, and normalising it would give NaN.
                if (glm::dot(side, side) < 1e-12f) continue;
                float width = half;
                if (bounded) {
                    const float depth = std::max(glm::dot(middle - view.position, forward), nearPlane);
                    width = std::clamp(half, minHalf * depth, maxHalf * depth);
                }
                side = glm::normalize(side) * width;
                push(middle, (to - from) * 0.5f, side, color, kSquare);
            }
        }
    }
    const auto farToNear = [&](const Billboard& x, const Billboard& y) {
        const Vec3 a(x.center[0], x.center[1], x.center[2]), b(y.center[0], y.center[1], y.center[2]);
        return glm::dot(a - view.position, a - view.position) > glm::dot(b - view.position, b - view.position);
    };
    // Only the billboards list is sorted; glows stay in the order they were collected.
    std::sort(billboards.begin(), billboards.end(), farToNear);
    CollectCanvases(world, view, wanted, right, up);
}

void DrawList::CollectCanvases(engine::World& world, const DrawView& view, const engine::Camera* camera, Vec3 right,
                               Vec3 up) {
    canvasQuads.clear();
    canvasScratch.clear();
    struct Placed {
        float distance;
        // Indices rather than pointers, since canvasScratch may reallocate as later canvases are
        // added.
        std::size_t begin, end;  // in canvasScratch
    };
    std::vector<Placed> placed;
    const Frustum frustum(view.viewProjection);
    const engine::PlayerSettings& colours = world.Settings().Values();
    for (engine::Canvas* canvas : world.Ui().Canvases()) {
        engine::GameObject& object = canvas->GetGameObject();
        if (!canvas->worldSpace || object.IsDestroyRequested() || !Films(camera, object)) continue;
        const Vec2 size = canvas->worldSize, resolution = canvas->referenceResolution;
        // Written as a negated test so that a NaN size is skipped along with zero and negative
        // ones. It also guards the divisions below.
        if (!(size.x > 0.0f && size.y > 0.0f && resolution.x > 0.0f && resolution.y > 0.0f)) continue;
        const Vec3 origin = object.GetTransform().Position();
        // Half the diagonal covers the canvas whichever way it is turned to the view.
        if (!frustum.Sees(origin, glm::length(size) * 0.5f)) continue;
        const CanvasPlacement place{origin, right * (size.x / resolution.x), up * (size.y / resolution.y), resolution};
        const std::size_t begin = canvasScratch.size();
        AppendCanvasShapes(object, true, place, colours, canvasScratch);
        // A canvas that added no shapes gets no entry.
        if (canvasScratch.size() > begin)
            placed.push_back({glm::length(origin - view.position), begin, canvasScratch.size()});
    }
    // Far to near, so a nearer bar is blended over a farther one (the pass writes no depth).
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
    // Whole canvases are reordered, not single quads, so the parents-first order inside each one
    // survives.
    for (const Placed& p : placed)
        canvasQuads.insert(canvasQuads.end(), canvasScratch.begin() + static_cast<std::ptrdiff_t>(p.begin),
                           canvasScratch.begin() + static_cast<std::ptrdiff_t>(p.end));
}

// Gathers shadow casters for one light matrix from the parts placed by Begin. Owners are not
// checked, so parts of the weapon and overlay rigs cast too, without recoil. A null `view` turns
// off the size test.
void DrawList::CollectCasters(const Mat4& lightViewProjection, const DrawView* view) {
    // Only the plain lists need emptying, as casters are not split by light.
    for (DrawGroup& g : casterGroups) g.plain.clear();
    const Frustum frustum(lightViewProjection);
    for (const PlacedRenderer& part : placedRenderers) {
        const engine::MeshRenderer* r = part.renderer;
        // The alpha limit matches the one in Collect, so a part drawn as transparent casts no
        // shadow.
        if (!r->castShadows || r->color.w < 0.999f || !frustum.Sees(part.center, part.radius)) continue;
        // A part too small to draw casts a shadow about as small, just beside it.
        if (view && part.radius * view->pixelsPerUnit <
                        kDetailBelowPixels * std::max(glm::length(part.center - view->position), 1e-3f))
            continue;
        const MeshShape* shape = part.shape;
        if (shape->coarse) shape = shape->coarse.get();  // a shadow texel is several centimetres wide
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(part.model), sizeof instance.model);
        // Colour and material are set only so that the instance holds no undefined values.
        std::memset(instance.color, 0, sizeof instance.color);
        instance.material = 0.0f;
        GroupOf(casterGroups, shape).plain.push_back(instance);
    }
    // Closed meshes first, then open ones (planes, quads), which cast from both sides.
    std::stable_partition(casterGroups.begin(), casterGroups.end(), [](const DrawGroup& g) { return g.mesh->closed; });
}

// Emptied groups stay in their lists from call to call, so the instances have to be checked rather
// than the lists. Casters and reticles don't count.
bool DrawList::AnythingCollected() const {
    for (const std::vector<DrawGroup>* list : {&groups, &lateGroups, &transparentGroups})
        for (const DrawGroup& g : *list)
            if (!g.plain.empty() || !g.lit.empty()) return true;
    return !billboards.empty() || !glows.empty() || !canvasQuads.empty();
}

}  // namespace client
