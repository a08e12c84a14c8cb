// Components created during a frame and destroyed at its end, before their start step: a scene
// load or a Destroy must take them out of the start queue (the sanitizer build catches a stale one).
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/TestWorld.h"

TEST(StartQueue, ObjectsMadeAndDestroyedInOneFrameNeverStart) {
    for (const bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject ? "object destroyed" : "component destroyed");
        test::HeadlessWorld world;
        std::vector<std::string> trace;
        engine::GameObject& spawner = world.CreateObject("Spawner");
        auto& probe = spawner.AddComponent<test::Probe>();
        probe.onUpdate = [&](test::Probe& self) {
            if (self.updates != 2) return;
            engine::GameObject& made = self.World().CreateObject("Made");
            auto& child = made.AddComponent<test::Probe>();
            child.trace = &trace;
            child.label = "made";
            if (wholeObject) self.World().Destroy(made);
            else self.World().Destroy(child);
        };
        world.Step(4);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "made:Start"), 0);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "made:OnDestroy"), 1);
    }
}
