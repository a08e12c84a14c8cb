#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/TestWorld.h"

namespace {

using engine::Quat;
using engine::Space;
using engine::Vec3;
namespace math = engine::math;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EngineConventions) {
    struct Case {
        const char* what;
        Vec3 euler;
        Vec3 input;
        Vec3 expected;
    };
    const Case cases[] = {
        {"yaw +90 turns forward into right", {0, 90, 0}, math::kForward, math::kRight},
        {"pitch +90 turns forward into down", {90, 0, 0}, math::kForward, {0, -1, 0}},
        {"roll +90 turns right into up", {0, 0, 90}, math::kRight, math::kUp},
        {"roll applies first, then pitch, then yaw",
         {90, 90, 90},
         math::kRight,
         Quat(math::Euler(0, 90, 0)) * (math::Euler(90, 0, 0) * (math::Euler(0, 0, 90) * math::kRight))},
        {"yaw -90 turns forward into left", {0, -90, 0}, math::kForward, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(math::Euler(c.euler) * c.input, c.expected);
    }
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
    const Vec3 cases[] = {{0, -90, 0}, {-30, 0, 0}, {10, 370, -5}, {45, 120, 30}, {0, 0, 0}, {350, 10, 180}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        const Vec3 back = math::EulerAngles(math::Euler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whatever angles it reads back as.
        EXPECT_LT(math::Angle(math::Euler(back), math::Euler(e)), 0.01f);
    }
    ExpectNear(math::EulerAngles(math::Euler(0, -90, 0)), {0, 270, 0});
    ExpectNear(math::EulerAngles(math::Euler(-30, 0, 0)), {330, 0, 0});
}

TEST(Transform, HierarchyAndSpaces) {
    test::HeadlessWorld world;
    auto& parent = world.CreateObject("Parent");
    auto& child = world.CreateObject("Child", &parent);
    engine::Transform& p = parent.GetTransform();
    engine::Transform& c = child.GetTransform();
    p.SetPosition({10, 0, 0});
    p.SetEulerAngles({0, 90, 0});
    c.SetLocalPosition({0, 0, 2});  // two metres ahead of the parent, which faces +X
    ExpectNear(c.Position(), {12, 0, 0});
    ExpectNear(c.Forward(), math::kRight);
    ExpectNear(p.TransformPoint({0, 0, 2}), {12, 0, 0});
    ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 2});
    ExpectNear(p.TransformDirection(math::kForward), math::kRight);
    ExpectNear(p.InverseTransformDirection(math::kRight), math::kForward);

    c.Translate({0, 0, 1}, Space::Self);  // along its own forward, +X in the world
    ExpectNear(c.Position(), {13, 0, 0});
    c.Translate({0, 1, 0}, Space::World);
    ExpectNear(c.Position(), {13, 1, 0});

    p.Rotate({0, 90, 0}, Space::Self);  // now facing -Z; the child swings with it
    ExpectNear(p.Forward(), {0, 0, -1});
    ExpectNear(c.Position(), {10, 1, -3});

    auto& lone = world.CreateObject("Lone");
    engine::Transform& l = lone.GetTransform();
    l.SetPosition({1, 0, 0});
    l.RotateAround({0, 0, 0}, math::kUp, 90);
    ExpectNear(l.Position(), {0, 0, -1});
    ExpectNear(l.Forward(), math::kRight);
    l.LookAt(Vec3{0, 0, 5});
    ExpectNear(l.Forward(), glm::normalize(Vec3{0, 0, 6}));

    c.SetParent(nullptr, true);  // keeps the world pose
    ExpectNear(c.Position(), {10, 1, -3});
    ExpectNear(c.Forward(), {0, 0, -1});
}

// Posing writes a chain several times between reads; each write must still reach the world
// pose of everything below, however many levels down and whatever was read in between.
TEST(Transform, RepeatedWritesBetweenReadsMoveTheWholeSubtree) {
    test::HeadlessWorld world;
    auto& root = world.CreateObject("Root");
    auto& bone = world.CreateObject("Bone", &root);
    auto& tip = world.CreateObject("Tip", &bone);
    engine::Transform& r = root.GetTransform();
    engine::Transform& b = bone.GetTransform();
    engine::Transform& t = tip.GetTransform();
    b.SetLocalPosition({0, 1, 0});
    t.SetLocalPosition({0, 0, 1});
    ExpectNear(t.Position(), {0, 1, 1});
    r.SetLocalPosition({5, 0, 0});  // the root twice, then the bone under it, then one read
    r.SetLocalRotation(math::Euler(0, 90, 0));
    b.SetLocalPosition({0, 2, 0});
    ExpectNear(t.Position(), {6, 2, 0});
    ExpectNear(b.Position(), {5, 2, 0});  // a middle read cleans the chain above the tip only
    b.SetLocalRotation(math::Euler(0, 90, 0));
    b.SetLocalRotation(math::Euler(0, 180, 0));
    ExpectNear(t.Position(), {4, 2, 0});
    auto& other = world.CreateObject("Other");
    other.GetTransform().SetPosition({0, 0, 10});
    t.SetParent(&other.GetTransform(), false);  // under a parent never read
    other.GetTransform().SetPosition({0, 0, 20});
    ExpectNear(t.Position(), {0, 0, 21});
}

// Small angles take a normalised lerp, large ones the exact arc; both must stay on the arc's
// angle within a tenth of a degree (float acos near 1 is coarse), take the short way round and respect t's clamp.
TEST(Transform, SlerpFollowsTheArcAtSmallAndLargeAngles) {
    const Quat from = math::Euler({10, 20, 0});
    for (float degrees : {0.5f, 10.0f, 29.0f, 31.0f, 90.0f, 179.0f}) {
        const Vec3 axis = glm::normalize(Vec3{1, 2, -1});
        const Quat to = math::AngleAxis(degrees, axis) * from;
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            const Quat q = math::Slerp(from, to, t);
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
            EXPECT_NEAR(math::Angle(from, q), degrees * t, 0.1f) << degrees << " degrees, t " << t;
            EXPECT_NEAR(math::Angle(q, to), degrees * (1.0f - t), 0.1f) << degrees << " degrees, t " << t;
        }
        // The same rotation written with the opposite sign: still the short way.
        EXPECT_NEAR(math::Angle(from, math::Slerp(from, -to, 0.5f)), degrees * 0.5f, 0.1f) << degrees;
        EXPECT_NEAR(math::Angle(math::Slerp(from, to, 2.0f), to), 0.0f, 0.1f);
        EXPECT_NEAR(math::Angle(math::Slerp(from, to, -1.0f), from), 0.0f, 0.1f);
    }
}

// Services compare versions to skip unchanged transforms, sometimes saved while the matrix was
// stale: any change above must still show below, and a version never comes back.
TEST(Transform, VersionChangesWithEveryAncestorAndNeverRepeats) {
    test::HeadlessWorld world;
    auto& root = world.CreateObject("Root");
    auto& arm = world.CreateObject("Arm", &root);
    auto& hand = world.CreateObject("Hand", &arm);
    engine::Transform& r = root.GetTransform();
    engine::Transform& a = arm.GetTransform();
    engine::Transform& h = hand.GetTransform();
    h.SetLocalPosition({0, 0, 1});
    std::vector<std::uint64_t> seen{h.Version()};
    auto changed = [&](const char* what) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h.Version()), 0) << what;
        seen.push_back(h.Version());
    };
    // Unread in between: the hand stays stale while its parents move, twice each.
    r.SetPosition({1, 0, 0});
    changed("root moved");
    a.SetLocalPosition({0, 2, 0});
    changed("arm moved");
    r.SetPosition({2, 0, 0});
    changed("root moved again");
    a.SetLocalEulerAngles({0, 90, 0});
    changed("arm turned");
    ExpectNear(h.Position(), {3, 2, 0});  // the matrix caught up with all four
    const std::uint64_t read = h.Version();
    EXPECT_EQ(h.Version(), read);  // reading changes nothing
    // A new parent whose chain has counted far fewer changes.
    auto& fresh = world.CreateObject("Fresh");
    h.SetParent(&fresh.GetTransform(), true);
    changed("reparented");
    ExpectNear(h.Position(), {3, 2, 0});
    r.SetPosition({5, 0, 0});
    EXPECT_EQ(h.Version(), seen.back());  // the old root is no longer above it
    ExpectNear(h.Position(), {3, 2, 0});
}

}  // namespace
