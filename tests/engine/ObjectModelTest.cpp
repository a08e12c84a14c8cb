#include <gtest/gtest.h>

#include "engine/core/WorldInternal.h"
#include "support/TestWorld.h"

namespace {

using test::HeadlessWorld;
using test::Probe;
using Trace = std::vector<std::string>;

Probe& AddProbe(engine::GameObject& o, Trace& trace, std::string label) {
    auto& p = o.AddComponent<Probe>();
    p.trace = &trace;
    p.label = std::move(label);
    return p;
}

TEST(ObjectModel, HooksRunInOrderAndStartWaitsForTheNextStep) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    auto& a = world.CreateObject("A");
    Probe& pa = AddProbe(a, trace, "a");
    // Awake and OnEnable ran inside AddComponent (the object is live); the trace starts after them.
    EXPECT_EQ(trace, (Trace{}));  // trace was attached after AddComponent returned
    pa.onUpdate = [&](Probe& self) {
        if (self.updates == 1) AddProbe(world.CreateObject("B"), trace, "b");
    };
    world.Step();
    // b was created during Update: it wakes at once but starts only in the next frame.
    EXPECT_EQ(trace, (Trace{"a:Start", "a:Update", "a:LateUpdate"}));
    trace.clear();
    world.Step();
    EXPECT_EQ(trace, (Trace{"b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST(ObjectModel, HidingAndShowingRunsDisableEnableButNeverAwakeOrStartAgain) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    auto& o = engine::WorldInternal::CreateStaged(world, "O", nullptr);
    AddProbe(o, trace, "o");
    engine::WorldInternal::Commit(world, o);
    world.Step();
    o.SetActive(false);
    world.Step();
    o.SetActive(true);
    world.Step();
    EXPECT_EQ(trace, (Trace{"o:Awake", "o:OnEnable", "o:Start", "o:Update", "o:LateUpdate", "o:OnDisable", "o:OnEnable",
                            "o:Update", "o:LateUpdate"}));
}

TEST(ObjectModel, InactiveObjectWakesWhenFirstShown) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    auto& parent = engine::WorldInternal::CreateStaged(world, "P", nullptr);
    auto& child = engine::WorldInternal::CreateStaged(world, "C", &parent);
    AddProbe(child, trace, "c");
    parent.SetActive(false);
    engine::WorldInternal::Commit(world, parent);
    world.Step();
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.SetActive(true);
    EXPECT_EQ(trace, (Trace{"c:Awake", "c:OnEnable"}));
    EXPECT_TRUE(child.ActiveInHierarchy());
}

TEST(ObjectModel, DestructionTakesEffectAtEndOfFrameWithChildren) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    auto& parent = world.CreateObject("P");
    auto& child = world.CreateObject("C", &parent);
    AddProbe(parent, trace, "p");
    AddProbe(child, trace, "c");
    engine::Ref<engine::GameObject> childRef(&child);
    engine::Ref<Probe> probeRef(child.GetComponent<Probe>());
    world.Step();
    trace.clear();
    world.Destroy(parent);
    EXPECT_TRUE(childRef);  // still there until the frame ends
    world.Step();
    EXPECT_EQ(trace, (Trace{"p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate", "p:OnDisable", "c:OnDisable",
                            "p:OnDestroy", "c:OnDestroy"}));
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef->label, "c");  // a destroyed component's data stays readable
    probeRef->label = "written";
    EXPECT_THROW(probeRef->GetTransform(), engine::MissingReference);
    EXPECT_THROW(childRef->SetActive(true), engine::MissingReference);
    EXPECT_EQ(world.ObjectCount(), 0u);
    engine::Ref<Probe> empty;
    EXPECT_THROW((void)empty->label, engine::MissingReference);
}

TEST(ObjectModel, MissingReferenceInOneUpdateLogsOneLineAndOthersRun) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    engine::Ref<engine::GameObject> gone(&world.CreateObject("Gone"));
    world.Destroy(*gone);
    world.Step();
    Probe& bad = AddProbe(world.CreateObject("Bad"), trace, "bad");
    bad.onUpdate = [&](Probe&) { gone->GetTransform().SetPosition({1, 2, 3}); };
    Probe& good = AddProbe(world.CreateObject("Good"), trace, "good");
    world.Step(2);
    EXPECT_EQ(good.updates, 2);
    EXPECT_EQ(bad.updates, 2);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 2);  // one line per failing step
    const std::string& line = world.Log().Entries().back().text;
    EXPECT_NE(line.find("Probe.Update"), std::string::npos) << line;
    EXPECT_NE(line.find("'Bad'"), std::string::npos) << line;
}

TEST(ObjectModel, LookupsFollowDepthFirstAndCreationOrder) {
    Trace trace;  // outlives the world, whose teardown still runs hooks
    HeadlessWorld world;
    auto& root = world.CreateObject("Root");
    auto& a = world.CreateObject("A", &root);
    auto& a1 = world.CreateObject("A1", &a);
    auto& b = world.CreateObject("B", &root);
    AddProbe(b, trace, "b");
    AddProbe(a1, trace, "a1");
    EXPECT_EQ(root.GetComponentInChildren<Probe>()->label, "a1");
    std::vector<Probe*> all;
    root.GetComponentsInChildren(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->label, "a1");
    a.SetTag("Enemy");
    b.SetTag("Enemy");
    std::vector<engine::GameObject*> tagged;
    world.FindObjectsWithTag("Enemy", tagged);
    EXPECT_EQ(tagged, (std::vector<engine::GameObject*>{&a, &b}));
    b.SetActive(false);
    world.FindObjectsWithTag("Enemy", tagged);
    EXPECT_EQ(tagged, (std::vector<engine::GameObject*>{&a}));
    world.FindObjectsWithTag("enemy", tagged);
    EXPECT_TRUE(tagged.empty());  // tags are case-sensitive
    EXPECT_EQ(world.Find("Root/A/A1"), &a1);
}

// The tag lookups keep an index; each change after a lookup must show in the next one.
TEST(ObjectModel, TagLookupsFollowTagsObjectsAndDestruction) {
    HeadlessWorld world;
    auto& a = world.CreateObject("A");
    auto& b = world.CreateObject("B");
    a.SetTag("primary");
    EXPECT_EQ(world.FindWithTag("primary"), &a);
    EXPECT_EQ(world.FindWithTag("secondary"), nullptr);
    b.SetTag("primary");  // a retag after a lookup
    a.SetTag("secondary");
    EXPECT_EQ(world.FindWithTag("primary"), &b);
    EXPECT_EQ(world.FindWithTag("secondary"), &a);
    auto& c = world.CreateObject("C");  // a new object after a lookup
    c.SetTag("secondary");
    std::vector<engine::GameObject*> tagged;
    world.FindObjectsWithTag("secondary", tagged);
    EXPECT_EQ(tagged, (std::vector<engine::GameObject*>{&a, &c}));
    world.Destroy(a);  // gone at the frame's end, when the object list drops it
    world.Step();
    EXPECT_EQ(world.FindWithTag("secondary"), &c);
    world.FindObjectsWithTag("secondary", tagged);
    EXPECT_EQ(tagged, (std::vector<engine::GameObject*>{&c}));
}

}  // namespace
