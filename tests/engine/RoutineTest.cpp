#include <gtest/gtest.h>

#include <vector>

#include "support/TestWorld.h"

namespace {

using test::HeadlessWorld;
using test::Probe;

// Parameters, not captures: a coroutine frame copies its parameters, not a lambda's captures.
engine::Routine WaitThenMark(float seconds, bool& done) {
    co_await engine::Wait(seconds);
    done = true;
}

engine::Routine CountFrames(int& count) {
    for (;;) {
        ++count;
        co_await engine::NextFrame();
    }
}

TEST(Routine, WaitResumesInTheFirstFrameItsTimeHasPassed) {
    struct Case {
        const char* what;
        float timeScale;
        float wait;
        int frames;  // -1: never
    };
    const Case cases[] = {
        {"thirty 1/60 frames make half a second", 1.0f, 0.5f, 30},
        {"just past a frame boundary waits one more", 1.0f, 0.51f, 31},
        {"double speed halves the frames", 2.0f, 0.5f, 15},
        {"a zero wait resumes in the frame it began", 1.0f, 0.0f, 1},
        {"time scale 0 never resumes", 0.0f, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        bool resumed = false;
        world.Time().timeScale = c.timeScale;
        auto& probe = world.CreateObject("Probe").AddComponent<Probe>();
        world.Step();  // the routine starts in frame 0's aftermath, counted from the next frame
        probe.StartRoutine(WaitThenMark(c.wait, resumed));
        EXPECT_EQ(test::FramesUntil(
                      world, [&] { return resumed; }, 600),
                  c.frames);
    }
}

TEST(Routine, StartingRunsTheFirstStepAtOnceAndRoutinesEndWithTheirObject) {
    HeadlessWorld world;
    int count = 0;
    auto& object = world.CreateObject("Probe");
    auto& probe = object.AddComponent<Probe>();
    probe.StartRoutine(CountFrames(count));
    EXPECT_EQ(count, 1);
    world.Step(3);
    EXPECT_EQ(count, 4);
    world.Destroy(object);
    world.Step();  // still runs in the frame of the request
    EXPECT_EQ(count, 5);
    world.Step(3);
    EXPECT_EQ(count, 5);
}

TEST(Routine, StopAllRoutinesFromInsideARoutineEndsIt) {
    HeadlessWorld world;
    auto& probe = world.CreateObject("Probe").AddComponent<Probe>();
    int steps = 0;
    auto selfStopping = [](Probe& owner, int& n) -> engine::Routine {
        for (;;) {
            if (++n == 2) owner.StopAllRoutines();
            co_await engine::NextFrame();
        }
    };
    probe.StartRoutine(selfStopping(probe, steps));
    world.Step(5);
    EXPECT_EQ(steps, 2);
}

TEST(Routine, MissingReferenceInARoutineLogsAndEndsOnlyThatRoutine) {
    HeadlessWorld world;
    auto& probe = world.CreateObject("Probe").AddComponent<Probe>();
    engine::Ref<engine::GameObject> empty;
    auto faulty = [](engine::Ref<engine::GameObject> target) -> engine::Routine {
        co_await engine::NextFrame();
        target->SetActive(false);
    };
    int count = 0;
    probe.StartRoutine(faulty(empty));
    probe.StartRoutine(CountFrames(count));
    world.Step(3);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "Probe.routine on 'Probe'"));
}

// A director's pass: a few frames of its own, then a fresh pass started as its last act, while
// its own frame is still alive, and beside it an echo (pass 0) of the same size that logs alone.
// Ended routines' frames are reused, so each must still get a frame of its own, locals fresh.
engine::Routine Pass(Probe& owner, int pass, std::vector<int>& log) {
    int steps = 0;
    for (; steps < 3; ++steps) co_await engine::NextFrame();
    log.push_back(pass * 10 + steps);
    if (pass == 0) co_return;
    if (pass < 20) {
        owner.StartRoutine(Pass(owner, pass + 1, log));
        owner.StartRoutine(Pass(owner, 0, log));
    }
    log.push_back(-pass);  // after the fresh ones have run their first steps
}

TEST(Routine, APassThatStartsFreshOnesAsItsLastActRunsEachOnAFrameOfItsOwn) {
    HeadlessWorld world;
    auto& a = world.CreateObject("A").AddComponent<Probe>();
    auto& b = world.CreateObject("B").AddComponent<Probe>();
    std::vector<int> logA, logB;
    int count = 0;
    a.StartRoutine(Pass(a, 1, logA));
    world.Step();
    b.StartRoutine(Pass(b, 1, logB));  // a frame behind, so the two chains end and start in turn
    b.StartRoutine(CountFrames(count));
    world.Step(100);
    std::vector<int> expected;
    for (int pass = 1; pass <= 20; ++pass) {
        expected.insert(expected.end(), {pass * 10 + 3, -pass});
        if (pass > 1) expected.push_back(3);  // the echo started beside this pass runs after it
    }
    EXPECT_EQ(logA, expected);
    EXPECT_EQ(logB, expected);
    EXPECT_EQ(count, 101);
}

TEST(Timers, InvokeRepeatingCallsTheReflectedOperationAtItsPeriodAndStopsWhenAsked) {
    HeadlessWorld world;
    auto& probe = world.CreateObject("Probe").AddComponent<Probe>();
    probe.InvokeRepeating("Ping", 0.0f, 0.5f);
    world.RunFor(1.01);  // calls at 0 (the first frame), 0.5 and 1.0
    EXPECT_EQ(probe.pings, 3);
    world.Time().timeScale = 0.0f;
    world.RunFor(2.0);
    EXPECT_EQ(probe.pings, 3);  // time stands still, so does the timer
    world.Time().timeScale = 1.0f;
    probe.CancelInvoke("Ping");
    world.RunFor(1.0);
    EXPECT_EQ(probe.pings, 3);
    probe.InvokeRepeating("NoSuchOperation", 0.0f, 1.0f);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "no operation 'NoSuchOperation'"));
}

TEST(Time, ScaleZeroStopsGameTimeFixedStepsAndWaits) {
    HeadlessWorld world;
    struct Fixed : Probe {
        int fixedSteps = 0;
        void FixedUpdate() override { ++fixedSteps; }
    };
    auto& probe = world.CreateObject("Probe").AddComponent<Fixed>();
    world.RunFor(1.0);
    EXPECT_EQ(probe.fixedSteps, 50);  // 0.02 s steps
    EXPECT_NEAR(world.Time().time, 1.0, 1e-5);
    world.Time().timeScale = 0.0f;
    const int updatesBefore = probe.updates;
    world.RunFor(1.0);
    EXPECT_EQ(probe.fixedSteps, 50);
    EXPECT_NEAR(world.Time().time, 1.0, 1e-5);
    EXPECT_EQ(world.Time().deltaTime, 0.0f);
    EXPECT_EQ(probe.updates, updatesBefore + 60);  // frames go on; only game time stands still
    EXPECT_NEAR(world.Time().unscaledTime, 2.0, 1e-4);
}

TEST(Time, SixtiethsSumExactlySoSixFramesAreNotMoreThanATenth) {
    HeadlessWorld world;
    world.Step(6);
    EXPECT_NEAR(world.Time().time, 0.1, 1e-12);
    EXPECT_FALSE(engine::TimeExceeds(world.Time().time, 0.1));
    EXPECT_TRUE(engine::TimeReaches(world.Time().time, 0.1));
    world.Step();
    EXPECT_TRUE(engine::TimeExceeds(world.Time().time, 0.1));
    world.Step(10000 - 7);
    EXPECT_NEAR(world.Time().time, 10000.0 / 60.0, 1e-9);
}

TEST(Random, IntegerDrawsAreHalfOpenAndFloatDrawsClosed) {
    engine::Random random(42);
    for (int i = 0; i < 2000; ++i) {
        const int v = random.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
    }
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(5, 2), 5);
    bool sawLow = false;
    for (int i = 0; i < 5000; ++i) {
        const float f = random.Range(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        sawLow |= f < 0.01f;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
    engine::Random a(7), b(7);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

}  // namespace
