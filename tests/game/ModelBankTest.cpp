// The meshes the game builds in code: found by the names the templates give, made once per
// World, each weapon part in the space of the object that draws it, and the bosses' outlines
// carrying what their names promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "game/models/ModelBank.h"
#include "support/TestWorld.h"

namespace {

using engine::Vec3;

// Three bosses, then seven weapons. The tests that loop over this list check only what it names,
// so a new template has to be added here to be covered.
const char* const kTemplates[] = {
    "Devil",           "Bull",           "Rhino",  "AutomaticRifle", "PumpShotgun", "Sniper", "BoltActionSniper",
    "GrenadeLauncher", "RocketLauncher", "Handgun"};

// Every mesh renderer below `root`, by the path below it.
std::map<std::string, engine::MeshRenderer*> Renderers(engine::GameObject& root) {
    std::vector<engine::MeshRenderer*> all;
    root.GetComponentsInChildren(all, true);
    std::map<std::string, engine::MeshRenderer*> out;
    // Keyed by path, so of two renderers with the same path only the later one is kept.
    for (engine::MeshRenderer* r : all) out[r->GetGameObject().Path()] = r;
    return out;
}

TEST(ModelBank, EveryMeshTheTemplatesNameIsMadeOncePerWorldAndUnknownNamesFail) {
    // The names must be unique because meshes are looked up by name alone. `insert` reports false
    // in `second` for a name already seen.
    std::set<std::string> bank;
    for (const auto& mesh : game::models::AllMeshes()) {
        EXPECT_TRUE(bank.insert(mesh->Name()).second) << "two meshes named " << mesh->Name();
        EXPECT_EQ(game::models::FamilyOf(mesh->Name()) != nullptr, true) << mesh->Name();
    }
    test::HeadlessWorld world;
    std::set<std::string> named;
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        auto object = world.Instantiate(name, Vec3(0.0f), engine::math::kIdentity);
        ASSERT_TRUE(object);
        for (const auto& [path, r] : Renderers(*object)) {
            ASSERT_TRUE(r->mesh) << path;
            // A renderer's mesh must either come from the bank or be one of the two plain shapes
            // allowed here. `named` is a set, so a mesh used by several parts counts once.
            if (bank.count(r->mesh->Name())) named.insert(r->mesh->Name());
            else
                EXPECT_TRUE(r->mesh->Name() == "Cube" || r->mesh->Name() == "Cylinder")
                    << path << ": " << r->mesh->Name();
        }
    }
    // Guards the loop above, which would also pass if the templates used nothing but cubes and
    // cylinders.
    EXPECT_GT(named.size(), 60u) << "the bosses' and the weapons' parts come from the bank";
    // Both lookups must give the same mesh; one built anew on each call would compare unequal.
    for (const std::string& name : named)
        EXPECT_EQ(world.Assets().Find<engine::Mesh>(name), world.Assets().Find<engine::Mesh>(name)) << "made twice";
    std::string error;
    // The name begins like the real DevilHead and DevilTorso, so a familiar beginning must not be
    // enough to get a mesh. The error has to repeat the name, so that a typing mistake in a
    // template can be found.
    EXPECT_FALSE(world.Assets().Find<engine::Mesh>("DevilNoSuchPart", &error));
    EXPECT_NE(error.find("DevilNoSuchPart"), std::string::npos) << error;
    EXPECT_TRUE(world.Assets().Find<engine::Mesh>("Sphere")) << "the built-in shapes are still there";
}

// The weapons' parts are made in the weapon's space and put in their objects' by the poses the
// bank keeps: a part moved in a template without the bank would be drawn out of place.
TEST(ModelBank, WeaponPartsSitWhereTheBankMadeThemFor) {
    std::map<std::string, const game::models::PartPose*> poses;
    // The map keeps the addresses of the bank's entries, so WeaponPartPoses has to return a list
    // that outlives this loop.
    for (const auto& pose : game::models::WeaponPartPoses()) poses[pose.mesh] = &pose;
    test::HeadlessWorld world;
    int checked = 0;
    for (const char* name : kTemplates) {
        auto object = world.Instantiate(name, Vec3(0.0f), engine::math::kIdentity);
        ASSERT_TRUE(object);
        for (const auto& [path, r] : Renderers(*object)) {
            std::string mesh = r->mesh->Name();
            // A mesh with the ending "Held" shares the pose of the one without it: "PartHeld",
            // eight letters, is cut to four and looked up as "Part". The length test leaves a name
            // that is only "Held" as it is.
            if (mesh.size() > 4 && mesh.substr(mesh.size() - 4) == "Held") mesh.resize(mesh.size() - 4);
            const auto found = poses.find(mesh);
            // Meshes without a pose, such as the bosses' parts, are passed over in silence. The
            // count at the end therefore makes sure that enough parts were really compared.
            if (found == poses.end()) continue;
            SCOPED_TRACE(path);
            const engine::Transform& t = r->GetTransform();
            const engine::Quat expected = engine::math::Euler(found->second->eulerDegrees);
            // Local values are compared, so the place of the parent does not matter. Rotations are
            // compared by the angle between them, because a quaternion and its negative stand for
            // the same rotation.
            EXPECT_LT(glm::length(t.LocalPosition() - found->second->at), 1e-5f);
            EXPECT_LT(engine::math::Angle(t.LocalRotation(), expected), 0.01f);
            EXPECT_LT(glm::length(t.LocalScale() - found->second->scale), 1e-5f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// World-space bounds of the renderers whose mesh is `mesh`, joined.
struct Bounds {
    // Starts inside out, so the first corner sets both ends. If no renderer matches, it stays that
    // way and Size() is about -2e9 on each axis, so a caller must pass a mesh name that the object
    // really has.
    Vec3 min{1e9f}, max{-1e9f};
    Vec3 Size() const { return max - min; }
};
// Moves all eight corners of each mesh's box into world space, because under a rotation the two
// extreme corners alone would not give the new extremes. The result encloses the turned box and
// can be larger than the mesh itself.
Bounds BoundsOf(engine::GameObject& root, const std::string& mesh) {
    Bounds b;
    for (const auto& [path, r] : Renderers(root)) {
        if (r->mesh->Name() != mesh) continue;
        const engine::Mat4& m = r->GetTransform().LocalToWorld();
        for (int k = 0; k < 8; ++k) {
            const Vec3 lo = r->mesh->BoundsMin(), hi = r->mesh->BoundsMax();
            // Each bit of `k` picks the high or low end of one axis: k = 5, binary 101, gives high
            // x, low y, high z.
            const Vec3 corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
            const Vec3 p(m * engine::Vec4(corner, 1.0f));
            b.min = glm::min(b.min, p), b.max = glm::max(b.max, p);
        }
    }
    return b;
}

// Facing +Z at the origin: the outlines that make each boss what it is.
TEST(ModelBank, BossesHaveTheOutlinesTheirNamesPromise) {
    test::HeadlessWorld world;
    auto devil = world.Instantiate("Devil", Vec3(0.0f), engine::math::kIdentity);
    // Set 20 units apart along x. Positions along x are therefore compared only within one boss,
    // and bosses are compared with each other by size.
    auto bull = world.Instantiate("Bull", Vec3(20.0f, 0.0f, 0.0f), engine::math::kIdentity);
    auto rhino = world.Instantiate("Rhino", Vec3(40.0f, 0.0f, 0.0f), engine::math::kIdentity);
    ASSERT_TRUE(devil && bull && rhino);

    const Bounds head = BoundsOf(*devil, "DevilHead"), torso = BoundsOf(*devil, "DevilTorso");
    EXPECT_GT(BoundsOf(*devil, "DevilHornLeft").max.y, head.max.y + 0.15f) << "horns stand over the head";
    EXPECT_LT(BoundsOf(*devil, "DevilHornLeft").min.x, head.min.x) << "and spread out of it";
    EXPECT_GT(BoundsOf(*devil, "DevilHornRight").max.x, head.max.x);
    // From the outer edge of the left wing to the outer edge of the right, so the body between
    // them is included.
    const float wingspan = BoundsOf(*devil, "DevilWingRight").max.x - BoundsOf(*devil, "DevilWingLeft").min.x;
    EXPECT_GT(wingspan, 2.0f * torso.Size().x) << "wings far wider than the body";
    // The tail is part of the torso mesh, so it shows as the torso's rear bound. The fixed -1
    // works because this boss stands at the origin facing +Z.
    EXPECT_LT(torso.min.z, -1.0f) << "a tail trailing a metre behind";

    const Bounds bullHead = BoundsOf(*bull, "BullHead"), bullBody = BoundsOf(*bull, "BullBody");
    EXPECT_LT(BoundsOf(*bull, "BullHornLeft").min.x, bullHead.min.x - 0.1f) << "horns out past the head";
    EXPECT_GT(BoundsOf(*bull, "BullHornRight").max.x, bullHead.max.x + 0.1f);
    // Only the foremost point of the horn has to pass the middle of the head's depth; its root may
    // lie further back.
    EXPECT_GT(BoundsOf(*bull, "BullHornLeft").max.z, (bullHead.min.z + bullHead.max.z) * 0.5f) << "swept forward";
    EXPECT_GT(bullBody.max.y, bullHead.max.y) << "the hump stands over the head";

    const Bounds rhinoHead = BoundsOf(*rhino, "RhinoHead"), horn = BoundsOf(*rhino, "RhinoHorn");
    const Bounds rhinoBody = BoundsOf(*rhino, "RhinoBody");
    EXPECT_GT(horn.max.y, rhinoHead.max.y + 0.1f) << "the horn rises over the head";
    // The horn's foremost point may lie up to 0.25 behind the front of the head, but no further.
    EXPECT_GT(horn.max.z, rhinoHead.max.z - 0.25f) << "on the snout";
    EXPECT_GT(horn.Size().y, 0.45f);
    EXPECT_GT(rhinoBody.Size().x, bullBody.Size().x) << "broader than the bull";
    EXPECT_GT(rhinoBody.Size().z, 2.0f);
}

}  // namespace
