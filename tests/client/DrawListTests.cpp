// The CPU half of drawing, with no display and no OpenGL: what each view gathers from the
// render state, in what groups and order.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/DrawList.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/WorldInternal.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "support/TestWorld.h"
#include "tests/game/BossTestSupport.h"

namespace {

using client::DrawGroup;
using client::DrawList;
using client::DrawView;
using engine::GameObject;
using engine::Vec3;
using engine::Vec4;

// A main camera at the origin looking along +Z, and helpers to place renderers before it.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object keeps its default transform, so in tests that leave this camera alone a
        // renderer's z is also its depth in the view.
        GameObject& eye = world.CreateObject("Eye");
        eye.SetTag("MainCamera");
        camera = &eye.AddComponent<engine::Camera>();
    }
    // The object is parented before it is placed, and SetPosition takes a world position, so `at`
    // is in world space even under a parent. The colour's alpha decides how the mesh is drawn: 1
    // is opaque, 0.5 goes to the transparent groups and 0 is left out altogether. The returned
    // reference lets a test change further fields before it collects.
    engine::MeshRenderer& Renderer(const char* name, const char* mesh, Vec3 at, Vec4 color = Vec4(1.0f),
                                   GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(name, parent);
        o.GetTransform().SetPosition(at);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = world.Assets().Find<engine::Mesh>(mesh);
        r.color = color;
        return r;
    }
    engine::SpriteRenderer& Sprite(const char* name, Vec3 at, const char* sprite = "", bool reticle = false) {
        GameObject& o = world.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto& s = o.AddComponent<engine::SpriteRenderer>();
        s.sprite = sprite;
        s.reticle = reticle;
        return s;
    }
    // Begin, then what `eye` sees in a 1280 × 720 frame.
    DrawView Collect(const engine::Camera* eye = nullptr) {
        // Begin comes first because it takes in the world's cameras for this frame, and
        // MainCamera() on the next line is read from the list, not from the world.
        list.Begin(world);
        const DrawView view = DrawView::Of(eye ? *eye : *list.MainCamera(), 1280, 720);
        // Lights are chosen before Collect because each instance is filed under `lit` or `plain`
        // by whether one of the chosen point lights reaches it.
        list.ChooseLights(world, view);
        list.Collect(world, view);
        return view;
    }
    // The groups that hold instances, as "mesh:count" in order.
    static std::vector<std::string> Filled(const std::vector<DrawGroup>& groups) {
        // A group outlives the frame that made it and may be empty now, so empty groups are
        // skipped. The count adds lit and plain instances together, which lets tests compare
        // groups without caring about lights.
        std::vector<std::string> out;
        for (const DrawGroup& g : groups)
            if (!g.plain.empty() || !g.lit.empty())
                out.push_back(g.mesh->mesh->Name() + ":" + std::to_string(g.plain.size() + g.lit.size()));
        return out;
    }
    static bool SameModel(const client::Instance& instance, const engine::MeshRenderer& r) {
        // The comparison is bit for bit over the whole matrix, with no tolerance. It holds only
        // where the list passes on the renderer's matrix unchanged, and it relies on glm storing
        // the columns one after another from [0][0].
        return std::memcmp(instance.model, &r.GetTransform().LocalToWorld()[0][0], sizeof instance.model) == 0;
    }

    // Members are destroyed in reverse order, so the list goes before the world it was filled
    // from. The camera pointer does not own anything: the component belongs to its object in the
    // world.
    test::HeadlessWorld world;
    engine::Camera* camera = nullptr;
    DrawList list;
};

TEST_F(DrawListTest, MeshesGroupPerMeshByKindAndWhatTheViewMissesIsLeftOut) {
    auto& near = Renderer("Near", "Cube", {0, 0, 5}, {1, 0, 0, 1});
    Renderer("Head", "Sphere", {0, 0, 6});
    auto& far = Renderer("Far", "Cube", {1, 0, 8}, {0, 1, 0, 1});
    Renderer("Behind", "Cube", {0, 0, -5});
    // At depth 5 a sideways offset of 40 lies far beyond the edge of the view, so this cube is
    // dropped though it is in front of the camera.
    Renderer("Aside", "Cube", {40, 0, 5});
    Renderer("Invisible", "Cube", {0, 0, 7}, {1, 1, 1, 0});
    Renderer("Glass", "Cube", {0, 1, 6}, {1, 1, 1, 0.5f});
    // The plane is opaque like the cubes, yet it is expected in LateGroups(), which is held apart
    // from Groups() so that large ground is drawn after what stands on it.
    auto& ground = Renderer("Ground", "Plane", {0, -1, 10});
    ground.GetTransform().SetLocalScale(Vec3(3.0f));
    Renderer("Distant", "Sphere", {0, 0, 100});
    Renderer("Speck", "Sphere", {0, 0, 300});  // under DrawList::kDetailBelowPixels
    Collect();

    // One group per mesh in the order first met, instances in render-state order; the small
    // distant sphere under the coarse shape, the large ground after the rest, the glass apart.
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cube:2", "Sphere:1", "Sphere (coarse):1"}));
    EXPECT_EQ(Filled(list.LateGroups()), (std::vector<std::string>{"Plane:1"}));
    EXPECT_EQ(Filled(list.TransparentGroups()), (std::vector<std::string>{"Cube:1"}));
    // This refers to the list's own storage, so it must be read before the next Collect refills
    // the groups. There is no light in this test, which is why every instance is in `plain`.
    const DrawGroup& cubes = list.Groups()[0];
    ASSERT_EQ(cubes.plain.size(), 2u);
    EXPECT_TRUE(SameModel(cubes.plain[0], near));
    EXPECT_TRUE(SameModel(cubes.plain[1], far));
    // Near is red and Far is green, so a green channel of 1 on the second instance shows that each
    // colour stayed with its own matrix.
    EXPECT_EQ(cubes.plain[1].color[1], 1.0f);
    // The coarse sphere is a shape of its own, owned by the full sphere's entry, so the near and
    // the distant sphere fall into two groups although both renderers name the same mesh.
    EXPECT_EQ(list.Groups()[2].mesh, list.Shape(world.Assets().Find<engine::Mesh>("Sphere")).coarse.get());
    EXPECT_TRUE(list.AnythingCollected());

    // Next frame the groups keep their places, emptied of what is no longer there.
    near.GetGameObject().SetActive(false);
    far.GetGameObject().SetActive(false);
    Collect();
    // Both visible cubes are now inactive, but the empty cube group still holds the first place.
    // Filled skips it, so it is checked here by index.
    EXPECT_EQ(list.Groups()[0].mesh->mesh->Name(), "Cube");
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Sphere:1", "Sphere (coarse):1"}));
}

// Each instance carries its surface's texture layer: the one its material names, the fine noise
// for Auto, none on a blended mesh; box-shaped meshes are told apart for the edge darkening.
TEST_F(DrawListTest, InstancesCarryTheirSurfacesTextureLayer) {
    using engine::SurfaceMaterial;
    Renderer("Plain", "Cube", {0, 0, 5}).material = SurfaceMaterial::Plain;
    // The material is left at its default, Auto, which Collect has to resolve: to the noise layer
    // on this opaque cube, and to layer 0 on the blended one below.
    Renderer("Auto", "Cube", {1, 0, 5});
    Renderer("Brick", "Cube", {2, 0, 5}).material = SurfaceMaterial::Brick;
    Renderer("Glass", "Cube", {0, 1, 5}, {1, 1, 1, 0.5f});
    Collect();
    const DrawGroup& cubes = list.Groups()[0];
    ASSERT_EQ(cubes.plain.size(), 3u);
    // Layer 0 stands for no texture. The layer travels as a float in the instance, hence the casts
    // on the lines that follow.
    EXPECT_EQ(cubes.plain[0].material, 0.0f);
    EXPECT_EQ(cubes.plain[1].material, static_cast<float>(client::MaterialLayer(SurfaceMaterial::Noise, false)));
    EXPECT_EQ(cubes.plain[2].material, static_cast<float>(client::MaterialLayer(SurfaceMaterial::Brick, false)));
    EXPECT_NE(cubes.plain[1].material, cubes.plain[2].material);
    ASSERT_EQ(list.TransparentGroups()[0].plain.size(), 1u);
    EXPECT_EQ(list.TransparentGroups()[0].plain[0].material, 0.0f) << "a blended Auto mesh draws plain";
    EXPECT_TRUE(list.Shape(world.Assets().Find<engine::Mesh>("Cube")).box);
    EXPECT_FALSE(list.Shape(world.Assets().Find<engine::Mesh>("Sphere")).box);
}

TEST_F(DrawListTest, PointLightsNearestFirstReachOnlyTheInstancesWithinTheirRange) {
    auto& lamp = world.CreateObject("Lamp");
    lamp.GetTransform().SetPosition({0, 0, 5});
    // With a range of 1 the lamp reaches the cube at z 5.5, half a unit away, but not the one at
    // {3, 0, 8}, whose centre is about 4.2 units off.
    lamp.AddComponent<engine::Light>().range = 1.0f;
    for (int i = 0; i < 10; ++i) {  // more than the shader's slots, all farther than the lamp
        auto& o = world.CreateObject("Torch");
        o.GetTransform().SetPosition({0, 50.0f + static_cast<float>(i), 0});
        o.AddComponent<engine::Light>().range = 1.0f;
    }
    auto& sun = world.CreateObject("Sun");
    auto& directional = sun.AddComponent<engine::Light>();
    // A directional light has no place among the point lights; it becomes the frame's sun, and so
    // takes none of their slots.
    directional.lightType = engine::LightType::Directional;
    directional.shadows = engine::LightShadows::Hard;
    directional.intensity = 0.5f;
    Renderer("Lit", "Cube", {0, 0, 5.5f});
    Renderer("Unlit", "Cube", {3, 0, 8});
    Collect();

    // Eleven point lights compete for the slots: the lamp and ten torches at heights 50 to 59.
    ASSERT_EQ(list.PointLights().size(), static_cast<std::size_t>(DrawList::kMaxLights));
    EXPECT_EQ(list.PointLights()[0].position, Vec3(0, 0, 5));
    EXPECT_EQ(list.PointLights()[0].color.w, -2.0f) << "a point light, not a spot";
    // Slot 0 holds the lamp and slots 1 to 7 the torches at 50 to 56, so 57, 58 and 59 find no
    // room.
    EXPECT_EQ(list.PointLights()[7].position.y, 56.0f) << "the three farthest torches are left out";
    const DrawGroup& cubes = list.Groups()[0];
    EXPECT_EQ(cubes.lit.size(), 1u);
    EXPECT_EQ(cubes.plain.size(), 1u);
    EXPECT_EQ(cubes.lights, 1u) << "only the lamp reaches";
    EXPECT_TRUE(list.FrameSun().shadows);
    // The light's colour is left at its default and its intensity is 0.5, so the sun's colour
    // comes out already multiplied by the intensity.
    EXPECT_EQ(list.FrameSun().color, Vec3(0.5f));
}

TEST_F(DrawListTest, ParticlesSpritesAndTrailsBecomeBillboardsFarToNearAndReticlesGoOverTheView) {
    auto& reticle = Sprite("Scope", {0, 0, 3}, "Reticle2", true);
    reticle.color = {1, 0, 0, 1};
    Sprite("Sign", {0, 0, 10}, "Reticle1");  // only the flag makes a reticle, not the name
    Sprite("Plain", {0, 0, 4});

    // The object is staged so that the particle system's fields are set before Commit brings it
    // into the world. With playOnAwake off, the five particles from Emit are the only ones, which
    // makes the billboard count below exact.
    auto& staged = engine::WorldInternal::CreateStaged(world, "Sparks", nullptr);
    staged.GetTransform().SetPosition({0, 0, 20});
    auto& sparks = staged.AddComponent<engine::ParticleSystem>();
    sparks.playOnAwake = false;
    // Without speed the sparks stay within 0.1 of z 20, so they remain behind the trail at z 15
    // and the expected order does not depend on how they scatter.
    sparks.startSpeed = 0.0f;
    sparks.shapeRadius = 0.1f;
    engine::WorldInternal::Commit(world, staged);
    sparks.Emit(5);

    auto& tracer = world.CreateObject("Tracer");
    tracer.GetTransform().SetPosition({-1, 0, 15});
    // Ten seconds is far longer than the few steps taken here, so no trail point expires before
    // the count.
    tracer.AddComponent<engine::TrailRenderer>().time = 10.0f;
    // Each Step records where the tracer stands before it is moved on. The four steps in the loop
    // take x at -1, -0.5, 0 and 0.5, and the one after it takes 1: five points, hence four
    // segments.
    for (int i = 1; i <= 4; ++i) {
        world.Step();
        tracer.GetTransform().SetPosition({-1.0f + 0.5f * static_cast<float>(i), 0, 15});
    }
    world.Step();
    const DrawView view = Collect();

    ASSERT_EQ(list.Reticles().size(), 1u);
    EXPECT_EQ(list.Reticles()[0].style, "Reticle2");
    EXPECT_EQ(list.Reticles()[0].tint, Vec4(1, 0, 0, 1));
    const auto& billboards = list.Billboards();
    ASSERT_EQ(billboards.size(), 2u + 5u + 4u) << "two sprites, five sparks, four trail segments";
    int round = 0;
    // Starting from a huge distance lets the first billboard pass; after that each one may be no
    // farther than the one before, but for a small rounding allowance.
    float last = 1e9f;
    for (const client::Billboard& b : billboards) {
        const float d = glm::length(Vec3(b.center[0], b.center[1], b.center[2]) - view.position);
        EXPECT_LE(d, last + 1e-4f) << "far to near";
        last = d;
        // The comparison adds 1 for a round billboard and 0 for a square one.
        round += b.round == 1.0f;
    }
    EXPECT_EQ(round, 5) << "particles are round, sprites and trails square";
    EXPECT_NEAR(billboards.back().center[2], 4.0f, 1e-5f) << "the plain sprite nearest; the reticle is not here";
}

TEST_F(DrawListTest, AnOverlayCameraDrawsOnlyWhatItsObjectHoldsAndTheMainViewLeavesThatOut) {
    auto& rig = world.CreateObject("WeaponCamera");
    auto& weaponCamera = rig.AddComponent<engine::Camera>();
    // The depths run against the order of creation: the weapon camera is made first but has the
    // greater depth, so the check on OverlayCameras() can pass only if they are sorted.
    weaponCamera.depth = 1.0f;
    auto& spare = world.CreateObject("SpareEye").AddComponent<engine::Camera>();
    spare.depth = -1.0f;
    // The rig stands at the origin, and being its child is what makes the gun belong to the weapon
    // camera. The crate and the barrel have no parent and stay with the main view.
    Renderer("Gun", "Cube", {0.3f, -0.2f, 1.0f}, Vec4(1.0f), &rig);
    Renderer("Crate", "Cube", {0, 0, 6});
    Renderer("Barrel", "Cylinder", {1, 0, 6});

    Collect();
    ASSERT_EQ(list.OverlayCameras().size(), 2u);
    EXPECT_EQ(list.OverlayCameras()[0], &spare) << "by depth";
    EXPECT_EQ(list.OverlayCameras()[1], &weaponCamera);
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cube:1", "Cylinder:1"})) << "the crate, not the gun";

    Collect(&weaponCamera);
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cube:1"}));
    // Matrices are stored by column, so element 12 is the x of the translation. The gun stands at
    // 0.3 and the crate at 0, which tells the two cubes apart.
    EXPECT_FLOAT_EQ(list.Groups()[0].plain[0].model[12], 0.3f) << "the gun";
    // The spare camera's object has no children, so its pass gathers nothing even though the gun
    // and the crate are both in front of it.
    Collect(&spare);
    EXPECT_FALSE(list.AnythingCollected());
}

// A held weapon: the main camera on it films the world, the weapon's own pass only the weapon,
// from the eye the camera gives at the hip and from the camera itself on the sights.
TEST_F(DrawListTest, AWeaponCamerasWeaponIsDrawnApartFromItsHipEyeAndFromTheCameraOnTheSights) {
    camera->GetGameObject().SetActive(false);  // the weapon's camera is the view
    auto& weapon = world.CreateObject("Weapon");
    weapon.GetTransform().SetPosition({10, 1, 0});
    // Turned by 90 degrees, the weapon faces along +X, which puts the crate at x 16 six units
    // ahead of it.
    weapon.GetTransform().SetEulerAngles({0, 90, 0});
    auto& eye = world.CreateObject("GunCamera", &weapon);
    eye.SetTag("MainCamera");
    auto& gunCamera = eye.AddComponent<engine::Camera>();
    gunCamera.weaponView = true;
    gunCamera.hipEye = {-0.4f, 0.1f, -0.9f};
    gunCamera.hipTurn = {0, 10, 0};
    eye.GetTransform().SetLocalPosition(gunCamera.hipPosition);
    // The model is a sibling of the camera, not its child: what counts as held is everything under
    // the camera's parent.
    auto& model = world.CreateObject("Model", &weapon);
    Renderer("Receiver", "Cube", {10, 1, 0.2f}, Vec4(1.0f), &model);
    Renderer("Crate", "Cylinder", {16, 1, 0});

    const DrawView main = Collect();
    EXPECT_EQ(list.MainCamera(), &gunCamera);
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cylinder:1"})) << "the world, not the weapon";
    // HeldView takes only the frame's size; the camera comes from the last Begin. The same list is
    // then collected again with this view, replacing what the main pass gathered.
    std::optional<DrawView> held = list.HeldView(1280, 720);
    ASSERT_TRUE(held);
    list.ChooseLights(world, *held);
    list.Collect(world, *held);
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cube:1"})) << "the weapon alone";
    const engine::Transform& root = weapon.GetTransform();
    EXPECT_LT(glm::length(held->position - root.TransformPoint(gunCamera.hipEye)), 1e-5f) << "from the hip eye";
    // The third column of the inverted view matrix is the eye's own z axis in world space, which
    // is the way it looks. The angle between it and the camera's forward is therefore the 10
    // degrees of hipTurn.
    const Vec3 looking = glm::inverse(held->view)[2];
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(looking, gunCamera.GetTransform().Forward()))), 10.0f, 0.01f);
    EXPECT_EQ(held->projection, main.projection) << "16:9 is not widened";
    const std::optional<DrawView> narrow = list.HeldView(800, 600);
    // projection[0][0] is the sideways scale, which normally grows as the frame gets narrower. To
    // keep the 16:9 value at 4:3, the upright scale must shrink to (4/3) / (16/9), or 0.75 of its
    // usual size, and a smaller scale means a wider angle.
    EXPECT_NEAR(narrow->projection[0][0], main.projection[0][0], 1e-5f) << "4:3 keeps the sideways reach of 16:9";
    EXPECT_LT(narrow->projection[1][1], DrawView::Of(gunCamera, 800, 600).projection[1][1]) << "seeing more upright";

    // Half way to the sights, half way there; on them, the camera itself, unwidened.
    eye.GetTransform().SetLocalPosition((gunCamera.hipPosition + gunCamera.sightPosition) * 0.5f);
    // Begin runs again after each move of the camera, before the next HeldView is asked for.
    list.Begin(world);
    held = list.HeldView(800, 600);
    // The hip eye's offset from the camera fades with the way to the sights: all of it at
    // hipPosition, half of it here, none at sightPosition. The sum is in the weapon's space, so
    // the weapon's transform takes it to the world.
    const Vec3 halfway = (gunCamera.hipPosition + gunCamera.sightPosition) * 0.5f +
                         (gunCamera.hipEye - gunCamera.hipPosition) * 0.5f;
    EXPECT_LT(glm::length(held->position - root.TransformPoint(halfway)), 1e-5f);
    eye.GetTransform().SetLocalPosition(gunCamera.sightPosition);
    list.Begin(world);
    held = list.HeldView(800, 600);
    EXPECT_LT(glm::length(held->position - gunCamera.GetTransform().Position()), 1e-5f);
    EXPECT_LT(glm::length(Vec3(held->view[2]) - Vec3(gunCamera.ViewMatrix()[2])), 1e-5f) << "the camera's turn";
    // The size is still 4:3, so equality with the plain view shows that the widening has faded out
    // along with the offset.
    EXPECT_EQ(held->projection, DrawView::Of(gunCamera, 800, 600).projection);

    gunCamera.weaponView = false;
    list.Begin(world);
    EXPECT_FALSE(list.HeldView(1280, 720)) << "any other camera's parent is the world's";
    Collect();
    // The cylinder comes first although the receiver was created first. The first Collect left the
    // weapon out, so the cylinder's group was made before the cube's, and groups keep their
    // places.
    EXPECT_EQ(Filled(list.Groups()), (std::vector<std::string>{"Cylinder:1", "Cube:1"})) << "both in the one pass";
}

TEST_F(DrawListTest, ShadowCastersAreCoarseClosedFirstAndLeaveOutWhatCastsNone) {
    Renderer("Ground", "Plane", {0, 0, 0});
    Renderer("Ball", "Sphere", {0, 1, 0});
    // Ghost and Glass stay out for different reasons, one by its flag and one by being blended.
    // Far would cast, but lies outside the sun's box, so only Box is left in the cube group.
    Renderer("Ghost", "Cube", {2, 1, 0}).castShadows = false;
    Renderer("Glass", "Cube", {-2, 1, 0}, {1, 1, 1, 0.5f});
    Renderer("Box", "Cube", {0, 1, 3});
    Renderer("Far", "Cube", {500, 1, 0});
    // The box reaches 35 units either way in x and z and is seen from straight above. Since the
    // view runs along -Y, the up vector must be another axis; with Y, lookAt would have no
    // sideways direction to work out.
    const engine::Mat4 sun = glm::ortho(-35.0f, 35.0f, -35.0f, 35.0f, 0.1f, 200.0f) *
                             glm::lookAt(Vec3(0, 100, 0), Vec3(0), Vec3(0, 0, 1));
    list.Begin(world);
    // No view is passed. The ball is a near, ordinary sphere and still takes its coarse shape, so
    // for shadows that choice does not hang on distance.
    list.CollectCasters(sun);
    // The open plane casts from both sides, so it goes last.
    EXPECT_EQ(Filled(list.CasterGroups()), (std::vector<std::string>{"Sphere (coarse):1", "Cube:1", "Plane:1"}));
    EXPECT_TRUE(list.CasterGroups()[0].mesh->closed);
    EXPECT_FALSE(list.CasterGroups()[2].mesh->closed);
}

// Level of detail: a far wolf keeps its body, head, eyes, legs and tail but not its ears, in the
// view and in the shadow map; a near one keeps every part, and so does a map drawn without a view.
TEST_F(DrawListTest, FarFiguresLeaveOutTheirSmallestPartsNearOnesKeepAll) {
    test::ManagerSlot manager(world);
    engine::Ref<GameObject> near = world.Instantiate("Wolf", {0, 0, 6}, engine::math::kIdentity);
    engine::Ref<GameObject> far = world.Instantiate("Wolf", {0, 0, 45}, engine::math::kIdentity);
    ASSERT_TRUE(near && far);
    world.Step();
    auto renderers = [](GameObject& root) {
        std::vector<engine::MeshRenderer*> out;
        root.GetComponentsInChildren(out);
        return out;
    };
    // Names the parts of a figure that were drawn by matching each renderer's matrix against the
    // instances. Only `plain` is searched, which is enough as the test adds no light. Names are
    // sorted because the groups follow meshes, not the figure's hierarchy.
    auto drawn = [&](const std::vector<engine::MeshRenderer*>& parts, const std::vector<DrawGroup>& groups) {
        std::vector<std::string> names;
        for (const engine::MeshRenderer* r : parts)
            for (const DrawGroup& g : groups)
                for (const client::Instance& i : g.plain)
                    if (SameModel(i, *r)) names.push_back(r->GetGameObject().Name());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<engine::MeshRenderer*> nearParts = renderers(*near), farParts = renderers(*far);
    ASSERT_EQ(nearParts.size(), 10u);
    // The seven entries named Mesh are the body, the head, the tail and four legs. With Eyes that
    // makes eight of the ten parts, and the two missing are the ears.
    const std::vector<std::string> farKept{"Eyes", "Mesh", "Mesh", "Mesh", "Mesh", "Mesh", "Mesh", "Mesh"};
    const DrawView view = Collect();
    EXPECT_EQ(drawn(nearParts, list.Groups()).size(), 10u);
    EXPECT_EQ(drawn(farParts, list.Groups()), farKept) << "body, head, eyes, tail and legs";

    // The box is centred on z 20 and reaches 70 units either way, so the wolves at 6 and 45 are
    // both well inside and a missing part cannot be put down to the box's edge.
    const engine::Mat4 sun = glm::ortho(-70.0f, 70.0f, -70.0f, 70.0f, 0.1f, 200.0f) *
                             glm::lookAt(Vec3(0, 100, 20), Vec3(0, 0, 20), Vec3(0, 0, 1));
    // The view given here decides which parts are too small, so a part left out of the picture is
    // also left out of the shadow map.
    list.CollectCasters(sun, &view);
    EXPECT_EQ(drawn(nearParts, list.CasterGroups()).size(), 10u);
    EXPECT_EQ(drawn(farParts, list.CasterGroups()), farKept);
    list.CollectCasters(sun);
    EXPECT_EQ(drawn(farParts, list.CasterGroups()).size(), 10u);
}

// The shipped enemies' health bars: each drawn facing the view once its enemy is hurt, gone at its
// death though the body still lies there, and left out while out of view.
TEST_F(DrawListTest, EnemyBarsShowOnceHurtUntilDeathAndOnlyInView) {
    test::ManagerSlot manager(world);
    // Turning the camera by 10 degrees moves its right axis off the world's X, so a bar that
    // merely lay along the world's axes would fail the checks below.
    camera->GetTransform().SetEulerAngles(Vec3(0, 10, 0));
    auto spawn = [&](const char* name, Vec3 at) {
        engine::Ref<GameObject> o = world.Instantiate(name, at, engine::math::kIdentity);
        EXPECT_TRUE(o) << name;
        return o;
    };
    engine::Ref<GameObject> zombie = spawn("Zombie", {0, 0, 8});
    spawn("Wolf", {2, 0, 10});
    engine::Ref<GameObject> behind = spawn("Zombie", {0, 0, -8});
    engine::Ref<GameObject> heli = spawn("Helicopter", {0, 6, 40});
    world.Step();
    Collect();
    EXPECT_TRUE(list.CanvasQuads().empty()) << "no bar before a hit";

    auto& zombieHealth = *zombie->GetComponent<game::EnemyHealth>();
    zombieHealth.takeHit2();  // 80 of 100 left
    // This zombie is hurt as well, so only its place behind the camera can keep its bar out. The
    // wolf is in view but unhurt and covers the other case.
    behind->GetComponent<game::EnemyHealth>()->takeHit2();
    heli->GetComponent<game::HeliHealth>()->takeHit();
    world.Step();
    Collect();
    const std::vector<client::Billboard>& quads = list.CanvasQuads();
    ASSERT_EQ(quads.size(), 4u) << "a back and a fill for the zombie and for the helicopter, not the unhurt wolf "
                                   "nor the zombie behind the view";
    auto at = [](const float* v) { return Vec3(v[0], v[1], v[2]); };
    // Taken after the step and before the next one, so the position matches the quads just
    // collected.
    const Vec3 heliBar = heli->GetTransform().Find("HealthBar")->Position();
    const Vec3 zombieBar = zombie->GetTransform().Find("HealthBar")->Position();
    EXPECT_LT(glm::length(at(quads[0].center) - heliBar), 1e-4f) << "far to near, each back centred on its bar";
    EXPECT_LT(glm::length(at(quads[2].center) - zombieBar), 1e-4f);
    // Each bar gives its back first and then its fill. The helicopter is farther away and holds
    // places 0 and 1, which leaves 2 and 3 to the zombie.
    const client::Billboard &back = quads[2], &fill = quads[3];
    const Vec3 right = camera->GetTransform().Right(), up = camera->GetTransform().Up();
    EXPECT_NEAR(glm::dot(at(back.axisX), right), 0.4f, 1e-4f) << "half of 0.8 m, along the view's right";
    EXPECT_NEAR(glm::dot(at(back.axisY), up), 0.05f, 1e-4f);
    // The axes are half extents: at 0.8 health the fill's half width is 0.8 * 0.4 = 0.32.
    EXPECT_NEAR(glm::length(at(fill.axisX)), 0.8f * 0.4f, 1e-4f)
        << "80 of 100 health, the bar's range below zero aside";
    // Centre minus axisX is a quad's left edge. For the two edges to meet, the fill's centre must
    // sit 0.4 - 0.32 = 0.08 to the left of the back's.
    EXPECT_LT(glm::length((at(fill.center) - at(fill.axisX)) - (at(back.center) - at(back.axisX))), 1e-4f)
        << "filled from the left edge";
    const Vec4 green = client::SliderFillColour(world.Settings().Values(), 0.8f);
    EXPECT_EQ(Vec4(fill.color[0], fill.color[1], fill.color[2], fill.color[3]), green);

    // One hit took 20 of 100, so four more take the remaining 80 and the zombie dies on the last.
    for (int i = 0; i < 4; ++i) zombieHealth.takeHit2();
    world.Step();
    Collect();
    EXPECT_FALSE(zombieHealth.IsAlive());
    EXPECT_TRUE(zombie) << "the body lies a while";
    ASSERT_EQ(list.CanvasQuads().size(), 2u) << "only the helicopter's bar is left";
    // heliBar was read before the latest step, in which the helicopter may have moved, hence the
    // much wider allowance than above.
    EXPECT_LT(glm::length(at(list.CanvasQuads()[0].center) - heliBar), 0.5f);
}

}  // namespace

namespace {

// A tracer's pieces are held between its pixel bounds whatever their distance: split where it
// runs from near to far, 1.5 to 3 pixels wide at 0.5 m and at 100 m alike.
TEST_F(DrawListTest, ATracerStaysWithinItsPixelWidthNearAndFar) {
    auto tracer = [&](const char* name, Vec3 from) {
        auto& o = world.CreateObject(name);
        o.GetTransform().SetPosition(from);
        auto& trail = o.AddComponent<engine::TrailRenderer>();
        trail.time = 10.0f;
        // The same width covers 200 times as many pixels at 0.5 m as at 100 m, so no single width
        // in metres could stay between 1.5 and 3 pixels at both. The pieces must be resized by
        // their own depth.
        trail.width = 0.01f;
        trail.minPixelWidth = 1.5f;
        trail.maxPixelWidth = 3.0f;
        return &o;
    };
    GameObject* near = tracer("Near", {0.2f, -0.1f, 0.5f});
    GameObject* far = tracer("Far", {-5.0f, 0.0f, 100.0f});
    // The first step records each tracer's start and the second its end, giving one stretch
    // apiece. More than two billboards can then come only from splitting.
    world.Step();
    near->GetTransform().SetPosition({0.2f, -0.1f, 8.0f});
    far->GetTransform().SetPosition({5.0f, 0.0f, 100.0f});
    world.Step();
    const DrawView view = Collect();
    const auto& pieces = list.Billboards();
    ASSERT_GT(pieces.size(), 2u) << "the near one is split along its depth";
    for (const client::Billboard& b : pieces) {
        // The camera is at the origin and looks along +Z, so a piece's z is its depth.
        const float depth = b.center[2];
        // axisY is half the width, so it is doubled, then turned into pixels: pixelsPerUnit is the
        // size of one unit at depth 1 and shrinks in proportion to depth.
        const float pixels = 2.0f * glm::length(Vec3(b.axisY[0], b.axisY[1], b.axisY[2])) * view.pixelsPerUnit / depth;
        EXPECT_GE(pixels, 1.5f - 1e-3f) << "at " << depth << " m";
        EXPECT_LE(pixels, 3.0f + 1e-3f) << "at " << depth << " m";
    }
}

// Under a kick the world drops in the drawn view while the held weapon (what the camera's parent
// carries) stays nearly where it was, rising a little with the kick; the camera itself is untouched.
TEST_F(DrawListTest, AKickTurnsTheDrawnViewAndTheHeldWeaponStaysSteady) {
    camera->GetGameObject().SetActive(false);
    auto& rig = world.CreateObject("Rig");
    auto& eye = world.CreateObject("View", &rig);
    eye.SetTag("MainCamera");
    auto& view = eye.AddComponent<engine::Camera>();
    // The gun hangs from the rig, beside the camera and not under it. The drawn view names the rig
    // as what it holds, and so the gun is steadied while the parentless crate is not.
    const engine::MeshRenderer& gun = Renderer("Gun", "Cube", {0.15f, -0.13f, 0.4f}, Vec4(1.0f), &rig);
    const engine::MeshRenderer& crate = Renderer("Crate", "Cube", {0.0f, 0.0f, 8.0f});
    // Kept from before the kick, to show that the shake goes into the drawn view alone and never
    // into the camera component.
    const engine::Mat4 aim = view.ViewMatrix();
    world.Render().Shake().Kick(3.0f);
    world.Step(3);
    // If the shake had already settled after three steps, both views would be equal and the
    // comparisons below would have nothing to measure.
    ASSERT_FALSE(world.Render().Shake().Still());

    list.Begin(world);
    // Only the view given the shake is kicked. The second, made from the same camera without it,
    // is the reference for where things would have been.
    const DrawView drawn = DrawView::Of(view, 1280, 720, &world.Render().Shake());
    const DrawView steady = DrawView::Of(view, 1280, 720);
    list.ChooseLights(world, drawn);
    list.Collect(world, drawn);
    EXPECT_EQ(view.ViewMatrix(), aim) << "the World's camera did not turn";
    EXPECT_EQ(drawn.held, &rig);
    // Projects the origin of a model matrix, elements 12 to 14, and divides by w, giving a height
    // on the screen that runs from -1 at the bottom to 1 at the top.
    auto screenY = [](const DrawView& v, const float* model) {
        const engine::Vec4 clip = v.viewProjection * engine::Vec4(model[12], model[13], model[14], 1.0f);
        return clip.y / clip.w;
    };
    const float* drawnGun = nullptr;
    const float* drawnCrate = nullptr;
    for (const DrawGroup& g : list.Groups())
        for (const client::Instance& instance : g.plain) {
            // The instances are told apart by depth, the crate at 8 and the gun at 0.4, because
            // the gun's drawn matrix need not equal its transform and SameModel could miss it. The
            // pointers lead into the list's groups and hold until the next Collect.
            const Vec3 at(instance.model[12], instance.model[13], instance.model[14]);
            (at.z > 4.0f ? drawnCrate : drawnGun) = instance.model;
        }
    ASSERT_TRUE(drawnGun && drawnCrate);
    // The two differences are taken in opposite directions so that both come out positive: steady
    // minus drawn for the crate, which falls, and drawn minus steady for the gun, which rises.
    const float crateDrop = screenY(steady, &crate.GetTransform().LocalToWorld()[0][0]) - screenY(drawn, drawnCrate);
    const float gunRise = screenY(drawn, drawnGun) - screenY(steady, &gun.GetTransform().LocalToWorld()[0][0]);
    EXPECT_GT(crateDrop, 0.05f) << "the world drops as the view kicks up";
    EXPECT_GT(gunRise, 0.0f) << "the weapon rises a little with the kick";
    EXPECT_LT(gunRise, crateDrop * 0.6f) << "but stays with the view, not the world";
}

}  // namespace
