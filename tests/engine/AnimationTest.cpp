/*
 * Drives the two animation players, the state-machine Animator and the clip-by-name Animation,
 * against fixture assets and reads the outcome back through state names, clip times, weights,
 * transforms, traced events and log entries. Each test builds its own world from FixtureOptions,
 * so log counts start fresh, then alternates requests with fixed steps of 1/60 s; frame counts in
 * the expectations are seconds times 60. Clip events reach AttackTarget by operation name, and
 * state entries reach Recorder through a registered factory. Both write through pointers to locals
 * of the test, which therefore have to be declared before the world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "support/TestWorld.h"

namespace {

using Trace = std::vector<std::string>;

// Receives clip events; writes to a trace the test owns (the world's teardown outlives locals).
class AttackTarget : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    // Null until a test sets it, and Note then drops the event. The Enemy prefab creates this
    // component itself, so its trace can only be attached after Instantiate.
    Trace* trace = nullptr;
    void BeginAttack() { Note("BeginAttack"); }
    void EndAttack() { Note("EndAttack"); }
    void Tick(int value) { Note("Tick " + std::to_string(value)); }
    void TouchDestroyed() { (void)engine::Ref<engine::GameObject>()->Name(); }  // raises MissingReference

private:
    void Note(std::string what) {
        if (trace) trace->push_back(std::move(what));
    }
};

const engine::TypeInfo& AttackTarget::Reflect() {
    // Built once, on the first call. The strings are the names clip events are matched against, so
    // renaming a method is harmless but changing its string cuts off the fixture clips that use
    // it.
    static const auto info = engine::TypeInfo::For<AttackTarget>("AttackTarget")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Operation("BeginAttack", &AttackTarget::BeginAttack)
                                 .Operation("EndAttack", &AttackTarget::EndAttack)
                                 .Operation("Tick", &AttackTarget::Tick)
                                 .Operation("TouchDestroyed", &AttackTarget::TouchDestroyed);
    return info;
}

// Counts entries into the state it is attached to.
class Recorder final : public engine::StateMachineBehaviour {
public:
    explicit Recorder(int* entries) : entries(entries) {}
    void OnStateEnter(engine::Animator&, const std::string&, int) override { ++*entries; }

private:
    int* entries;
};

// Points the world at the animation fixtures and adds AttackTarget to the known types, which lets
// the Enemy prefab carry one.
engine::WorldOptions FixtureOptions() {
    engine::WorldOptions o = test::Options(HORDE_TEST_FIXTURES "/animation");
    // Assigning replaces the whole callback, so the game's own types have to be registered here as
    // well.
    o.registerTypes = [](engine::TypeRegistry& r) {
        game::RegisterGameTypes(r);
        r.Register(AttackTarget::Reflect());
    };
    return o;
}

// Counts log entries of one level whose text contains `part`. An entry adds one at most, however
// often the text occurs in it.
int Count(engine::World& world, engine::LogLevel level, const std::string& part) {
    int n = 0;
    for (const engine::LogEntry& e : world.Log().Entries())
        n += e.level == level && e.text.find(part) != std::string::npos;
    return n;
}

int WarningsContaining(engine::World& world, const std::string& part) {
    return Count(world, engine::LogLevel::Warning, part);
}

TEST(Animator, TransitionsExitTimesTriggersEventsAndHooks) {
    Trace trace;
    // Declared before the world, as the trace is: locals are destroyed in reverse order, so the
    // hooks' pointer stays valid until the world is gone.
    int deadEntries = 0;
    test::HeadlessWorld world(FixtureOptions());
    // Has to come before Enemy is instantiated, since a controller naming an unregistered
    // behaviour type fails to load, as the BadHook case below shows.
    world.Animation().RegisterStateBehaviour("Recorder", [&] { return std::make_unique<Recorder>(&deadEntries); });
    engine::Ref<engine::GameObject> enemy = world.Instantiate("Enemy", {0, 0, 0}, engine::math::kIdentity);
    ASSERT_TRUE(enemy) << world.Log().Entries().back().text;
    enemy->GetComponent<AttackTarget>()->trace = &trace;
    engine::Animator& anim = *enemy->GetComponent<engine::Animator>();
    engine::Transform& arm = *enemy->GetTransform().Find("Arm");

    EXPECT_EQ(anim.GetCurrentStateName(), "Idle");
    world.Step();
    anim.SetBool("inRange", true);
    world.Step();
    EXPECT_EQ(anim.GetCurrentStateName(), "Attack");
    // Cleared once Attack is entered: the swing still plays to its exit time, and the return to
    // Idle is not turned straight into another attack.
    anim.SetBool("inRange", false);

    world.RunFor(0.5);  // the swing keys the arm's yaw from 0 to 90 over its second
    EXPECT_NEAR(engine::math::EulerAngles(arm.LocalRotation()).y, 45.0f, 2.0f);
    EXPECT_EQ(trace, (Trace{"BeginAttack"}));  // listed after EndAttack in the file; fired by time

    // The state reads as Idle from the moment the transition starts, not when its fade ends, which
    // is why the fade is still running just below.
    const int framesToExit = test::FramesUntil(
        world, [&] { return anim.IsInState(0, "Idle"); }, 120);
    EXPECT_NEAR(framesToExit, 30, 1);  // exit time 1 of a one-second clip, half of it already played
    EXPECT_EQ(trace, (Trace{"BeginAttack", "EndAttack"}));
    EXPECT_TRUE(anim.IsInTransition(0));  // a 0.25 s fade back to Idle
    world.RunFor(0.3);
    EXPECT_FALSE(anim.IsInTransition(0));

    // "recover" is only used from Dead: it stays set while nothing uses it.
    anim.SetTrigger("recover");
    // Five steps with only "recover" set show that Idle ignores it; the trigger is left waiting
    // for the Dead state further down.
    world.Step(5);
    EXPECT_EQ(anim.GetCurrentStateName(), "Idle");
    anim.SetTrigger("die");
    world.Step();
    EXPECT_EQ(anim.GetCurrentStateName(), "Dead");
    EXPECT_EQ(deadEntries, 1);
    // "die" was consumed, so the self-repeating any-state transition does not fire again and
    // Dead's own transition takes the waiting "recover".
    world.Step();
    EXPECT_EQ(anim.GetCurrentStateName(), "Idle");
    EXPECT_EQ(deadEntries, 1);
    // "recover" went with that transition: a second death stays dead and is entered once.
    anim.SetTrigger("die");
    // 30 steps are half a second. They also give a wrongly kept "recover" time to revive the
    // enemy, or a wrongly kept "die" time to raise the entry count again.
    world.Step(30);
    EXPECT_EQ(anim.GetCurrentStateName(), "Dead");
    EXPECT_EQ(deadEntries, 2);
    EXPECT_NEAR(anim.GetNormalizedTime(0), 0.5f, 0.02f);  // an empty state lasts one second
}

// Positions along x stand for the blend: the first state holds 0, "Right" holds 2 and the overlay
// layer 10, so each weight can be read from one number.
TEST(Animator, CrossFadeBlendsPosesAndLayersBlendByWeight) {
    test::HeadlessWorld world(FixtureOptions());
    auto& object = world.CreateObject("Blend");
    auto& anim = object.AddComponent<engine::Animator>();
    anim.controller = world.Assets().Find<engine::AnimatorController>("Blend");
    ASSERT_TRUE(anim.controller);
    world.Step();
    EXPECT_FLOAT_EQ(object.GetTransform().LocalPosition().x, 0.0f);
    anim.CrossFade("Right", 0.5f);
    // 15 steps are 0.25 s, half of the 0.5 s fade.
    world.Step(15);
    EXPECT_NEAR(object.GetTransform().LocalPosition().x, 1.0f, 0.05f);  // halfway from 0 to 2
    // 31 steps in all, one more than the fade's 30, so that rounding in the summed time cannot
    // leave it unfinished.
    world.Step(16);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalPosition().x, 2.0f);
    anim.SetLayerWeight(1, 0.5f);
    world.Step();
    // The layer moves the base pose toward its own by its weight: 2 + (10 - 2) * 0.5 = 6.
    EXPECT_FLOAT_EQ(object.GetTransform().LocalPosition().x, 6.0f);  // half way to the overlay's 10
}

TEST(Animator, MissingNamesAtRunTimeWarnOnceAndChangeNothing) {
    test::HeadlessWorld world(FixtureOptions());
    // The Enemy controller names this hook and would not load without it; the base class serves
    // because entries are not counted here.
    world.Animation().RegisterStateBehaviour("Recorder",
                                             [] { return std::make_unique<engine::StateMachineBehaviour>(); });
    auto& object = world.CreateObject("Zombie");
    object.AddComponent<AttackTarget>();
    world.CreateObject("Arm", &object);
    auto& anim = object.AddComponent<engine::Animator>();
    anim.controller = world.Assets().Find<engine::AnimatorController>("Enemy");
    world.Step(10);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* warning;
    };
    const Case cases[] = {
        {"Play of a missing state", [&] { anim.Play("Atack"); }, "no state 'Atack'"},
        {"CrossFade of a missing state", [&] { anim.CrossFade("Running", 0.2f); }, "no state 'Running'"},
        {"Play on a missing layer", [&] { anim.Play("Idle", 3); }, "no layer holding state 'Idle'"},
        {"SetBool of a missing parameter", [&] { anim.SetBool("inrange", true); }, "no parameter 'inrange'"},
        {"SetTrigger of a bool", [&] { anim.SetTrigger("inRange"); }, "'inRange' is a bool, not a trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the state keeps playing from one case to the next. Ten
        // steps and then one per case end at 15/60, well before the one-second pass is over.
        const float before = anim.GetNormalizedTime(0);
        c.call();
        // The same call again, so that a warning given per call would be counted twice.
        c.call();
        world.Step();
        EXPECT_EQ(WarningsContaining(world, c.warning), 1);
        EXPECT_EQ(anim.GetCurrentStateName(), "Idle");
        EXPECT_NEAR(anim.GetNormalizedTime(0), before + 1.0f / 60.0f, 1e-4f);  // not restarted
    }
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

// Each broken asset has to be refused with a message that holds both its place and the offending
// name. The colons on both sides of the line number keep 7 from matching 17 or 70.
TEST(AnimationData, UnknownNamesAndBadKeysAreLoadErrorsNamingFileAndLine) {
    struct Case {
        const char* asset;
        bool clip;
        const char* where;
        const char* what;
    };
    const Case cases[] = {
        {"BadTransitionState", false, "animators/BadTransitionState.json:7:", "no state \"Atack\""},
        {"BadParameter", false, "animators/BadParameter.json:9:", "no parameter \"inrange\""},
        {"BadClip", false, "animators/BadClip.json:7:", "no clip named 'NoSuchClip'"},
        {"BadHook", false, "animators/BadHook.json:6:", "no state behaviour type \"NoSuchHook\""},
        {"BadDefault", false, "animators/BadDefault.json:5:", "no state \"Walk\""},
        {"BadKeys", true, "clips/BadKeys.json:5:", "ascending time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        test::HeadlessWorld world(FixtureOptions());
        std::string error;
        const bool loaded = c.clip ? world.Assets().Find<engine::AnimationClip>(c.asset, &error) != nullptr
                                   : world.Assets().Find<engine::AnimatorController>(c.asset, &error) != nullptr;
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST(Animation, EventsFireOncePerPassSurviveFaultsAndTimeScaleZeroFreezes) {
    Trace trace;
    test::HeadlessWorld world(FixtureOptions());
    auto& object = world.CreateObject("Walker");
    object.AddComponent<AttackTarget>().trace = &trace;
    auto& anim = object.AddComponent<engine::Animation>();
    anim.AddClip(world.Assets().Find<engine::AnimationClip>("Idle"));
    ASSERT_TRUE(anim.Play("Idle"));
    world.RunFor(3.0);
    EXPECT_EQ(trace, (Trace{"Tick 7", "Tick 7", "Tick 7"}));     // at 0.5, 1.5 and 2.5 s
    EXPECT_EQ(WarningsContaining(world, "NoSuchOperation"), 1);  // three passes, one warning
    // A missing reference inside an event's operation logs one error per call, and later events run.
    EXPECT_EQ(Count(world, engine::LogLevel::Error, "animation event TouchDestroyed on 'Walker'"), 3);
    // Three seconds are three whole passes of a one-second clip. The tolerance allows for summed
    // time landing just before or just after the wrap.
    EXPECT_NEAR(object.GetTransform().LocalPosition().y, 0.0f, 0.02f);  // back at the start of a pass
    world.Time().timeScale = 0.0f;
    const float frozen = anim.GetTime("Idle");
    world.Step(30);
    // Exact equality is meant: with a time scale of zero, 30 steps must add nothing at all.
    EXPECT_EQ(anim.GetTime("Idle"), frozen);
    EXPECT_EQ(trace.size(), 3u);
}

TEST(Animation, QueuedCrossFadeStartsWhenTheCurrentClipEnds) {
    struct Case {
        const char* what;
        const char* first;   // playing when the queue is asked for
        float playedBefore;  // seconds of it already played
        const char* fadeTo;  // cross-faded to at once, or null
        const char* queued;
        int framesUntilQueued;  // from the request
    };
    const Case cases[] = {
        {"after a one-shot reaches its end", "Idle", 0.1f, "Swing", "Idle", 60},
        {"after the current pass of a looping clip", "Idle", 0.5f, nullptr, "Swing", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessWorld world(FixtureOptions());
        auto& object = world.CreateObject("Model");
        world.CreateObject("Arm", &object);
        auto& anim = object.AddComponent<engine::Animation>();
        anim.clips = {world.Assets().Find<engine::AnimationClip>("Idle"),
                      world.Assets().Find<engine::AnimationClip>("Swing")};
        // Whole steps for the time already played: 0.1 s gives 6 and 0.5 s gives 30.
        const int before = static_cast<int>(std::lround(c.playedBefore * 60));
        for (int i = 0; i < before; ++i) {
            anim.Play(c.first);  // playing what is playing carries on, as a held walk key does
            world.Step();
        }
        // Would fail if the repeated Play rewound the clip, as the time would then never get past
        // about one step.
        EXPECT_NEAR(anim.GetTime(c.first), c.playedBefore, 1e-3f);
        if (c.fadeTo) anim.CrossFade(c.fadeTo, 0.2f);
        anim.CrossFadeQueued(c.queued, 0.3f);
        if (c.fadeTo) {
            world.RunFor(0.25);
            EXPECT_FALSE(anim.IsPlaying(c.first));  // faded out
            EXPECT_TRUE(anim.IsPlaying(c.fadeTo));
        }
        // The 0.25 s run above used 15 steps since the request, so the first case expects about 45
        // more to reach 60. The second ran none and waits out the 30 left of Idle's pass.
        const int elapsed = c.fadeTo ? 15 : 0;
        // The weight is tested too, so the count stops when the queued clip begins to shape the
        // pose.
        const int frames = test::FramesUntil(
            world, [&] { return anim.IsPlaying(c.queued) && anim.GetWeight(c.queued) > 0.0f; }, 200);
        EXPECT_NEAR(frames + elapsed, c.framesUntilQueued, 1);
        // Slightly longer than the 0.3 s fade, so the weight must have reached exactly 1.
        world.RunFor(0.35);
        EXPECT_TRUE(anim.IsPlaying(c.queued));
        EXPECT_FLOAT_EQ(anim.GetWeight(c.queued), 1.0f);
        EXPECT_EQ(anim.IsPlaying(), true);
    }
}

TEST(Animation, MissingClipWarnsOnceAndChangesNothing) {
    test::HeadlessWorld world(FixtureOptions());
    auto& object = world.CreateObject("Model");
    auto& anim = object.AddComponent<engine::Animation>();
    anim.clip = world.Assets().Find<engine::AnimationClip>("Idle");
    ASSERT_TRUE(anim.Play());
    world.Step(10);
    EXPECT_TRUE(anim.HasClip("Idle"));
    EXPECT_FALSE(anim.HasClip("run"));
    EXPECT_FALSE(anim.Play("run"));
    // The three calls take different paths but lack the same clip, and together may leave only one
    // warning.
    anim.CrossFade("run");
    anim.CrossFadeQueued("run");
    world.Step();
    EXPECT_EQ(WarningsContaining(world, "no clip 'run'"), 1);
    EXPECT_TRUE(anim.IsPlaying("Idle"));
    // Ten steps before the failed calls and one after: Idle was neither restarted nor paused.
    EXPECT_NEAR(anim.GetTime("Idle"), 11.0f / 60.0f, 1e-4f);
}

}  // namespace
