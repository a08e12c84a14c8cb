/*
 * Runs worlds without a window and checks the state a renderer would read from them: live
 * particles, the main camera, mesh geometry, the lists of visible components, trail points and
 * view shake. Tests build objects in code or from JSON written to a temporary folder, step the
 * world, then read the component or world.Render(). Expected counts rest on a step of 1/60 s, so
 * 60 steps are one second of game time. Files are written before the world that loads them is
 * created, and the folder is declared first so that it outlives that world.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/WorldInternal.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

using engine::Mesh;
using engine::ParticleSystem;
using engine::Vec3;
using test::HeadlessWorld;

// A system that only emits when asked: no timed emission, no play on awake.
ParticleSystem& QuietSystem(HeadlessWorld& world, float lifetime) {
    // Staged first and committed last, so the fields are in place before the system wakes. With a
    // direct AddComponent on a live object, playOnAwake could be read before it is turned off. The
    // world owns the result, so the reference is good while the world and the object live.
    auto& staged = engine::WorldInternal::CreateStaged(world, "Sparks", nullptr);
    auto& ps = staged.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.startLifetime = lifetime;
    ps.maxParticles = 50;
    engine::WorldInternal::Commit(world, staged);
    return ps;
}

TEST(RenderState, EmittedParticlesLiveTheirLifetimeInGameTime) {
    HeadlessWorld world;
    ParticleSystem& ps = QuietSystem(world, 1.0f);
    // Emitted from a behaviour's Update, as the game does: that frame's time must not count.
    auto& probe = world.CreateObject("Gun").AddComponent<test::Probe>();
    // Frame 1 emits ten and frame 31 emits five. The two groups are 30 frames apart in age, which
    // is what the counts below measure.
    probe.onUpdate = [&](test::Probe& self) {
        if (self.updates == 1) ps.Emit(10);
        if (self.updates == 31) ps.Emit(5);
    };
    world.Step();
    EXPECT_FALSE(ps.IsPlaying());  // Emit does not start timed emission
    EXPECT_EQ(ps.ParticleCount(), 10);
    world.Step(30);
    EXPECT_EQ(ps.ParticleCount(), 15);
    // The ten appeared in frame 1, whose own time does not count, so they need frames 2 to 61 to
    // reach 1 s. 31 frames have run, which leaves exactly 30. Ageing them in the frame that emits
    // them would give 29.
    EXPECT_EQ(test::FramesUntil(
                  world, [&] { return ps.ParticleCount() == 5; }, 120),
              30)
        << "the first ten expire at 1 s";
    world.Time().timeScale = 0.0f;
    // Twice the lifetime in frames, but no game time passes, so the five stay at half their age.
    world.Step(120);
    EXPECT_EQ(ps.ParticleCount(), 5) << "time scale 0 freezes them";
    world.Time().timeScale = 1.0f;
    // The five came in frame 31 and had aged 30 frames before the freeze, so another 30 finish
    // them. Any ageing during the freeze would make this number smaller.
    EXPECT_EQ(test::FramesUntil(
                  world, [&] { return ps.ParticleCount() == 0; }, 120),
              30);
    EXPECT_FALSE(ps.IsAlive());

    // Asks for 80 with room for 50: the surplus is dropped, not queued, and older particles have
    // already gone.
    ps.Emit(80);
    EXPECT_EQ(ps.ParticleCount(), 50) << "maxParticles caps the pool";
    ps.GetGameObject().SetActive(false);
    EXPECT_EQ(ps.ParticleCount(), 0) << "a hidden system keeps nothing to draw";
    // Emitting while hidden does nothing, so no particles are waiting when the object is shown
    // again.
    ps.Emit(3);
    EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST(RenderState, PlayingSystemEmitsAtItsRateForItsDurationThenParticlesFall) {
    HeadlessWorld world;
    // This system plays on awake, so its rate, burst and shape must be set while it is staged;
    // Commit is what starts it.
    auto& staged = engine::WorldInternal::CreateStaged(world, "Smoke", nullptr);
    staged.GetTransform().SetPosition({0, 10, 0});
    auto& ps = staged.AddComponent<ParticleSystem>();
    ps.loop = false;
    ps.duration = 1.0f;
    ps.emissionRate = 30.0f;
    ps.burstCount = 5;
    ps.startLifetime = 2.0f;
    ps.startSpeed = 1.0f;
    ps.gravityModifier = 1.0f;
    ps.shape = engine::ParticleShape::Sphere;
    ps.shapeRadius = 0.5f;
    engine::WorldInternal::Commit(world, staged);  // plays on awake
    EXPECT_TRUE(ps.IsPlaying());
    // The burst comes with the commit, before any step has run.
    EXPECT_EQ(ps.ParticleCount(), 5);
    world.Step(60);
    EXPECT_FALSE(ps.IsPlaying()) << "a non-looping system ends after its duration";
    // After one second the total is the burst of 5 plus 30 per second for 1 s, 35 in all. With a
    // lifetime of 2 s none has expired yet.
    EXPECT_EQ(ps.ParticleCount(), 35);
    for (const engine::Particle& p : ps.Particles()) {
        // Starting speed is 1, so 1 is the most that can point upward. At an age of 0.5 s the
        // bound is 1 - 4.5 = -3.5, which a particle without gravity could not meet.
        EXPECT_LT(p.velocity.y, 1.0f - 9.0f * p.age) << "gravity pulls each one down";
        // 10.5 is the emitter's height of 10 plus the shape radius of 0.5.
        EXPECT_LT(p.position.y, 10.5f + 1e-4f);
    }
    // Particles emitted late in the first second live until almost 3 s, so at 2 s some are left
    // but fewer than 35, and at 3 s there are none.
    world.Step(60);  // the burst and the first second's particles reach 2 s
    EXPECT_GT(ps.ParticleCount(), 0);
    EXPECT_LT(ps.ParticleCount(), 35);
    world.Step(60);
    EXPECT_EQ(ps.ParticleCount(), 0);

    // Same seed, same spray: effects replay with the run.
    auto spray = [](std::uint64_t seed) {
        // A new world for each call, seeded before the emission that draws from its random
        // numbers. Ten steps let differences in velocity show up in the positions as well.
        HeadlessWorld w(test::Options());
        w.Random().Seed(seed);
        ParticleSystem& s = QuietSystem(w, 1.0f);
        s.Emit(3);
        w.Step(10);
        std::vector<Vec3> out;
        for (const engine::Particle& p : s.Particles()) out.push_back(p.position);
        return out;
    };
    // The comparison is exact, with no tolerance, because a replay has to repeat the same numbers.
    EXPECT_EQ(spray(7), spray(7));
    EXPECT_NE(spray(7), spray(8));
}

TEST(RenderState, MainCameraIsTheLiveTaggedOneElseTheFirstLive) {
    struct Case {
        const char* what;
        bool taggedEnabled, taggedActive, otherEnabled;
        const char* expected;  // object name, or null
    };
    // Plain is created first, so it is the one that would win by order alone; the first row shows
    // that the tag beats order. The next two switch Tagged off in the two possible ways, by
    // component and by object.
    const Case cases[] = {
        {"the tagged camera wins over an earlier one", true, true, true, "Tagged"},
        {"a switched-off tagged camera gives way", false, true, true, "Plain"},
        {"a hidden tagged camera gives way", true, false, true, "Plain"},
        {"none live gives none", false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        // A world without cameras answers null, so callers have to be ready for that.
        EXPECT_EQ(world.Render().MainCamera(), nullptr);
        auto& plain = world.CreateObject("Plain").AddComponent<engine::Camera>();
        auto& taggedObject = world.CreateObject("Tagged");
        taggedObject.SetTag("MainCamera");
        auto& tagged = taggedObject.AddComponent<engine::Camera>();
        tagged.SetEnabled(c.taggedEnabled);
        taggedObject.SetActive(c.taggedActive);
        plain.SetEnabled(c.otherEnabled);
        // Asked without a step in between: the answer follows enabling and hiding at once.
        engine::Camera* main = world.Render().MainCamera();
        if (!c.expected) {
            EXPECT_EQ(main, nullptr);
        } else {
            // Must be ASSERT, since the next line dereferences the camera.
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(main->GetGameObject().Name(), c.expected);
        }
    }
}

TEST(RenderState, CameraLooksAlongPlusZAndProjectsInFront) {
    HeadlessWorld world;
    auto& o = world.CreateObject("Eye");
    o.GetTransform().SetPosition({0, 2, 0});
    o.GetTransform().SetEulerAngles({0, 90, 0});  // yaw +90: forward becomes +X
    auto& cam = o.AddComponent<engine::Camera>();
    // The point is 10 m along +X at the eye's own height, straight ahead after the turn. In clip
    // space that means w above 0, x/w at the centre, and z/w between -1 and 1, which is between
    // the near and far planes.
    const engine::Vec4 ahead = cam.ProjectionMatrix(16.0f / 9.0f) * cam.ViewMatrix() * engine::Vec4(10, 2, 0, 1);
    EXPECT_GT(ahead.w, 0.0f);
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-4f);
    EXPECT_GT(ahead.z / ahead.w, -1.0f);
    EXPECT_LT(ahead.z / ahead.w, 1.0f);
    // The mirrored point, 10 m behind. A negative w is how clipping tells it from a point in
    // front.
    const engine::Vec4 behind = cam.ProjectionMatrix(1.0f) * cam.ViewMatrix() * engine::Vec4(-10, 2, 0, 1);
    EXPECT_LT(behind.w, 0.0f);
}

// Every primitive: unit normals, outward non-degenerate triangles, the expected extent, and a
// closed surface (each edge, by position, shared by exactly two triangles) where it should be.
TEST(RenderState, PrimitiveMeshesExistByNameWithSaneGeometry) {
    struct Case {
        const char* name;
        Vec3 extent;
        bool closed;
    };
    // Extents are full sizes in metres: capsule and cylinder stand 2 tall, and the plane is 10 by
    // 10 with no height. Plane and quad are single sheets, so their rims are open and the edge
    // count is skipped.
    const Case cases[] = {
        {"Cube", {1, 1, 1}, true},    {"Box", {1, 1, 1}, true},      {"Sphere", {1, 1, 1}, true},
        {"Capsule", {1, 2, 1}, true}, {"Cylinder", {1, 2, 1}, true}, {"Plane", {10, 0, 10}, false},
        {"Quad", {1, 1, 0}, false},
    };
    HeadlessWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto mesh = world.Assets().Find<Mesh>(c.name, &error);
        ASSERT_TRUE(mesh) << error;
        EXPECT_GT(mesh->TriangleCount(), 0u);
        const Vec3 extent = mesh->BoundsMax() - mesh->BoundsMin();
        EXPECT_NEAR(glm::length(extent - c.extent), 0.0f, 1e-4f);
        // The corners of a centred box are opposite, so maximum plus minimum is zero.
        EXPECT_NEAR(glm::length(mesh->BoundsMax() + mesh->BoundsMin()), 0.0f, 1e-4f) << "centred on the origin";
        auto p = mesh->Positions();
        auto n = mesh->Normals();
        for (const Vec3& normal : n) ASSERT_NEAR(glm::length(normal), 1.0f, 1e-4f);
        auto idx = mesh->Indices();
        std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
        auto key = [](Vec3 v) {
            // Rounds to a ten-thousandth so that positions can be compared exactly. Meshes repeat
            // a vertex where normals differ, as at a cube's corners; by index those would look
            // like open edges, by position they are one point.
            return std::tuple<int, int, int>(std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f));
        };
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            const Vec3 a = p[idx[t]], b = p[idx[t + 1]], cc = p[idx[t + 2]];
            // Its length is twice the triangle's area, so near zero means degenerate, and its
            // direction follows the winding.
            const Vec3 face = glm::cross(b - a, cc - a);
            ASSERT_GT(glm::length(face), 1e-7f) << "triangle " << t / 3 << " is degenerate";
            const Vec3 avg = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
            // The winding must agree with the stored normals. If the two pointed opposite ways,
            // culling and lighting would disagree about which side is the front.
            ASSERT_GT(glm::dot(face, avg), 0.0f) << "triangle " << t / 3 << " faces inward";
            for (int e = 0; e < 3; ++e) {
                // Walks the corners 0-1, 1-2 and 2-0; the remainder wraps the last one back to the
                // start.
                auto k0 = key(p[idx[t + e]]), k1 = key(p[idx[t + (e + 1) % 3]]);
                // Neighbouring triangles run along a shared edge in opposite directions. Sorting
                // the two ends gives both the same key.
                ++edges[{std::min(k0, k1), std::max(k0, k1)}];
            }
        }
        if (c.closed) {
            // A count of 1 is a hole in the surface; 3 or more means that extra triangles meet
            // there.
            for (const auto& [edge, count] : edges) ASSERT_EQ(count, 2) << "an open or overfull edge";
        }
    }
    // Two names for one asset, so both lookups must give the same mesh and not two equal ones.
    EXPECT_EQ(world.Assets().Find<Mesh>("Cube"), world.Assets().Find<Mesh>("Box"));
}

TEST(RenderState, MeshFilesLoadAndBrokenOnesNameTheFileAndLine) {
    const test::TempDir folder("meshes");
    const auto& root = folder.Path();
    std::filesystem::create_directories(root / "meshes");
    // The file name without .json is the name the mesh is later found by.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(root / "meshes" / (name + ".json")) << text;
    };
    // Leaves out the normals, which makes them optional and has the loader compute them.
    write("Ramp", R"({
  "positions": [[0, 0, 0], [0, 0, 1], [1, 0, 0]],
  "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
  "indices": [0, 1, 2]
})");
    struct Broken {
        const char* name;
        const char* text;
        const char* error;
    };
    const Broken broken[] = {
        {"BadIndex", "{\"positions\": [[0,0,0],[0,0,1],[1,0,0]],\n \"indices\": [0, 1, 3]}",
         "index 2 is 3, past the last position 2"},
        {"Ragged", "{\"positions\": [[0,0,0],[0,0,1],[1,0,0]],\n \"indices\": [0, 1]}",
         "not a whole number of triangles"},
        {"Typo", "{\"positions\": [[0,0,0],[0,0,1],[1,0,0]],\n \"indices\": [0, 1, 2],\n \"normal\": []}",
         "line 3: unknown key \"normal\""},
        {"ShortVector", "{\"positions\": [[0,0,0],\n[0,1],[1,0,0]], \"indices\": [0, 1, 2]}",
         "line 2: positions: expected an array of 3 numbers"},
        {"FewColors", "{\"positions\": [[0,0,0],[0,0,1],[1,0,0]], \"indices\": [0,1,2], \"colors\": [[1,1,1,1]]}",
         "1 colors for 3 positions"},
        {"Flat", "{\"positions\": [[0,0,0],[0,0,0],[0,0,0]], \"indices\": [0,1,2]}", "normal 0 has no direction"},
        {"NotJson", "{\"positions\": [", "NotJson.json:"},
    };
    for (const Broken& b : broken) write(b.name, b.text);
    {
        HeadlessWorld world(test::Options(root.string()));
        std::string error;
        auto ramp = world.Assets().Find<Mesh>("Ramp", &error);
        ASSERT_TRUE(ramp) << error;
        EXPECT_EQ(ramp->Colors().size(), 3u);
        // The edges from the first corner are (0,0,1) and (1,0,0), whose cross product is (0,1,0),
        // so this winding faces up.
        EXPECT_NEAR(glm::dot(ramp->Normals()[0], Vec3(0, 1, 0)), 1.0f, 1e-5f) << "computed from the winding";
        for (const Broken& b : broken) {
            SCOPED_TRACE(b.name);
            EXPECT_FALSE(world.Assets().Find<Mesh>(b.name, &error));
            // Both parts are needed to mend a file: which one it is and what is wrong in it.
            EXPECT_NE(error.find(std::string(b.name) + ".json"), std::string::npos) << error;
            EXPECT_NE(error.find(b.error), std::string::npos) << error;
        }
    }
}

TEST(RenderState, ListsHoldTheLiveComponentsAndDataNamesMeshesAndKinds) {
    const test::TempDir folder("render");
    const auto& root = folder.Path();
    std::filesystem::create_directories(root / "templates");
    // The sprite is on a child object, so the checks on hiding below cover the children too.
    std::ofstream(root / "templates" / "Lamp.json") << R"({"name": "Lamp", "components": [
        {"type": "MeshRenderer", "mesh": "Cylinder", "color": [0.2, 0.2, 0.2, 1]},
        {"type": "Light", "lightType": "Spot", "intensity": 3, "spotAngle": 45}],
      "children": [{"name": "Glow", "components": [{"type": "SpriteRenderer", "sprite": "Halo", "billboard": true}]}]})";
    std::ofstream(root / "templates" / "BadLamp.json") << R"({"name": "BadLamp", "components": [
        {"type": "Light", "shadows": "Fuzzy"}]})";
    std::ofstream(root / "templates" / "NoMesh.json") << R"({"name": "NoMesh", "components": [
        {"type": "MeshRenderer", "mesh": "Teapot"}]})";
    {
        HeadlessWorld world(test::Options(root.string()));
        auto lamp = world.Instantiate("Lamp", {}, engine::math::kIdentity);
        ASSERT_TRUE(lamp) << world.Log().Entries().back().text;
        auto& render = world.Render();
        // Filled as soon as Instantiate returns, with no step needed.
        ASSERT_EQ(render.MeshRenderers().size(), 1u);
        EXPECT_EQ(render.MeshRenderers()[0]->mesh->Name(), "Cylinder");
        ASSERT_EQ(render.Lights().size(), 1u);
        EXPECT_EQ(render.Lights()[0]->lightType, engine::LightType::Spot);
        EXPECT_EQ(render.SpriteRenderers().size(), 1u);

        // A disabled component leaves its list at once, so a light switched off in a frame is not
        // drawn in that frame.
        render.Lights()[0]->SetEnabled(false);  // a muzzle flash going dark
        EXPECT_TRUE(render.Lights().empty());
        // Hiding the parent also takes out the sprite on its child Glow, though the child itself
        // was not touched.
        lamp->SetActive(false);
        EXPECT_TRUE(render.MeshRenderers().empty());
        EXPECT_TRUE(render.SpriteRenderers().empty());
        lamp->SetActive(true);
        EXPECT_EQ(render.MeshRenderers().size(), 1u);
        world.Destroy(*lamp);
        // The check comes after a full step because Destroy is given the rest of the frame to take
        // effect.
        world.Step();
        EXPECT_TRUE(render.MeshRenderers().empty());

        EXPECT_FALSE(world.Instantiate("BadLamp", {}, engine::math::kIdentity));
        EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "unknown name \"Fuzzy\""))
            << world.Log().Entries().back().text;
        EXPECT_FALSE(world.Instantiate("NoMesh", {}, engine::math::kIdentity));
        EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "no mesh named 'Teapot'"))
            << world.Log().Entries().back().text;
        // The lamp is gone, and the two refused templates left no half-built objects behind.
        EXPECT_EQ(world.ObjectCount(), 0u);
    }
}

TEST(RenderState, TrailRecordsPointsAsItsObjectMovesAndForgetsOldOnes) {
    HeadlessWorld world;
    auto& o = world.CreateObject("Rocket");
    auto& trail = o.AddComponent<engine::TrailRenderer>();
    trail.time = 0.5f;
    trail.minVertexDistance = 0.5f;
    for (int i = 0; i < 60; ++i) {
        // Moves before each step, so the trail sees the new position in that frame.
        o.GetTransform().Translate({0, 0, 0.1f}, engine::Space::World);  // 6 m/s: a point every 5 frames
        world.Step();
    }
    const auto points = trail.Points();
    ASSERT_FALSE(points.empty());
    // Half a second is 30 frames at 0.1 m, or 3 m, and one point per 0.5 m makes 6. The tolerance
    // of 1 covers a point just at the age limit and the rounding of summed steps.
    EXPECT_NEAR(static_cast<double>(points.size()), 6.0, 1.0) << "half a second of points, 0.5 m apart";
    // Points are ordered from oldest to newest, so z grows along the list.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i].position.z - points[i - 1].position.z, 0.5f - 1e-4f);
    // The object ends at 60 x 0.1 = 6 m. The newest point may lag by up to one spacing of 0.5 m,
    // plus a little for rounding.
    EXPECT_NEAR(points.back().position.z, 6.0f, 0.6f);
    // 40 frames is longer than the 0.5 s, or 30 frames, that a point is kept.
    world.Step(40);  // still: no new points, the old ones go
    EXPECT_LE(trail.Points().size(), 1u);
}

}  // namespace

namespace {

// A burst with two layers from a template, as the explosions carry them; broken layers are
// refused with the line.
TEST(RenderState, LayersComeOutWithEachBurstAndDebrisBouncesOnItsFloor) {
    const test::TempDir folder("layers");
    const auto& root = folder.Path();
    std::filesystem::create_directories(root / "templates");
    // The emission rate is 0, so everything comes from the burst: 5 of the system's own plus
    // layers of 6 and 8, 19 in all and well under the cap of 40.
    std::ofstream(root / "templates" / "Blast.json") << R"({"name": "Blast", "components": [
        {"type": "ParticleSystem", "loop": false, "duration": 0.1, "emissionRate": 0, "burstCount": 5,
         "startLifetime": 0.5, "maxParticles": 40, "glow": true, "layers": [
           {"count": 6, "lifetime": 2, "speed": 1, "size": 1, "color": [0.2, 0.2, 0.2, 0.7], "gravity": -0.1,
            "drag": 1, "grow": 2},
           {"count": 8, "lifetime": 2, "speed": 8, "size": 0.1, "angle": 60, "gravity": 1, "bounce": 0.4,
            "floor": 0.5, "look": "Chunk"}]}]})";
    std::ofstream(root / "templates" / "BadKey.json") << R"({"name": "BadKey", "components": [
        {"type": "ParticleSystem", "layers": [
          {"count": 3,
           "colour": [1, 1, 1, 1]}]}]})";
    std::ofstream(root / "templates" / "BadLook.json") << R"({"name": "BadLook", "components": [
        {"type": "ParticleSystem", "layers": [{"look": "Sparkle"}]}]})";
    HeadlessWorld world(test::Options(root.string()));
    // Facing up, as an explosion on the ground does.
    auto blast = world.Instantiate("Blast", {0.0f, 2.0f, 0.0f}, engine::math::LookRotation({0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(blast) << world.Log().Entries().back().text;
    const ParticleSystem& ps = *blast->GetComponent<ParticleSystem>();
    std::map<engine::ParticleLook, int> looks;
    // Counted before any step, straight after the spawn, so no gravity, drag or expiry has changed
    // the particles yet.
    for (const engine::Particle& p : ps.Particles()) ++looks[p.look];
    EXPECT_EQ(looks[engine::ParticleLook::Glow], 5) << "the system's own, glowing";
    // This layer names no look, so Puff is what a layer gets by default.
    EXPECT_EQ(looks[engine::ParticleLook::Puff], 6);
    EXPECT_EQ(looks[engine::ParticleLook::Chunk], 8);
    for (const engine::Particle& p : ps.Particles())
        if (p.look == engine::ParticleLook::Chunk) {
            // The cone is 60 degrees around the emitter's forward, which points up here, so even
            // the widest one keeps half its speed upward.
            EXPECT_GT(p.velocity.y, 0.0f) << "within 60 degrees of up";
            EXPECT_LE(glm::length(p.velocity), 8.0f + 1e-3f);
            // Speeds vary from half the layer's 8 up to the full 8, with a small slack for
            // rounding.
            EXPECT_GE(glm::length(p.velocity), 4.0f - 1e-3f);
            // The template's floor is a depth below the emitter: 2 - 0.5 gives a world height of
            // 1.5.
            EXPECT_FLOAT_EQ(p.floor, 1.5f);
        }
    bool bounced = false;
    // 90 frames are 1.5 s, inside the chunks' 2 s lifetime, so they are still there to land and
    // bounce.
    for (int frame = 0; frame < 90; ++frame) {
        world.Step();
        for (const engine::Particle& p : ps.Particles())
            if (p.look == engine::ParticleLook::Chunk) {
                EXPECT_GE(p.position.y, 1.5f) << "never under the floor";
                // Debris starts at about 2 and falls, so being this close to 1.5 while moving up
                // can come only from a bounce.
                if (p.position.y < 1.6f && p.velocity.y > 0.0f) bounced = true;
            }
    }
    EXPECT_TRUE(bounced) << "debris comes back up off the floor";
    // 150 frames in total, 2.5 s, which passes the longest lifetime of 2 s.
    world.Step(60);
    EXPECT_EQ(ps.ParticleCount(), 0) << "all gone within their lifetimes";

    EXPECT_FALSE(world.Instantiate("BadKey", {}, engine::math::kIdentity));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "BadKey.json:4"));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "unknown field \"colour\" of a particle layer"))
        << world.Log().Entries().back().text;
    EXPECT_FALSE(world.Instantiate("BadLook", {}, engine::math::kIdentity));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "unknown name \"Sparkle\""))
        << world.Log().Entries().back().text;
}

// A kick springs back within a few tenths of a second; a blast shakes less the farther it is
// from the main camera, and not at all past the radius; loading a scene calms the view.
TEST(RenderState, KicksSpringBackAndBlastsShakeByTheirDistance) {
    HeadlessWorld world;
    auto& eye = world.CreateObject("Eye");
    // Distances for the shake are taken from this camera, which stands at the origin, so a point's
    // z below is its distance.
    eye.SetTag("MainCamera");
    eye.AddComponent<engine::Camera>();
    engine::RenderState& render = world.Render();
    render.Shake().Kick(3.0f);
    world.Step(3);
    // Looking up is a negative angle about x, hence the sign. Three frames in, the view should be
    // near its peak.
    EXPECT_NEAR(-render.Shake().KickAngles().x, 3.0f, 0.6f) << "up by about the kick at its peak";
    world.Step(30);
    EXPECT_TRUE(render.Shake().Still());

    std::vector<float> amounts;
    for (float distance : {2.0f, 12.0f, 24.0f, 40.0f}) {
        // Without this the amounts would build up from one blast to the next and hide the effect
        // of distance.
        render.Shake().Clear();
        // Strength 1 and radius 30: the first three distances are inside, and 40 is outside.
        render.ShakeFrom({0.0f, 0.0f, distance}, 1.0f, 30.0f);
        amounts.push_back(render.Shake().Amount());
    }
    EXPECT_GT(amounts[0], amounts[1]);
    EXPECT_GT(amounts[1], amounts[2]);
    EXPECT_GT(amounts[2], 0.0f);
    EXPECT_EQ(amounts[3], 0.0f) << "past the radius, nothing";
    render.ShakeFrom({0.0f, 0.0f, 1.0f}, 1.0f, 30.0f);
    // The angles are read after a step has had the chance to turn the shake into movement.
    world.Step();
    EXPECT_NE(render.Shake().Angles(), Vec3(0.0f));
    world.Step(60);
    EXPECT_TRUE(render.Shake().Still()) << "a shake dies away within a second or so";
}

}  // namespace
