/*
 * Drives game::Move in a headless world through queued key events and frames of a sixtieth of a
 * second, then reads back position, yaw and the playing clip. Each test builds a Stage, which puts
 * one model in the world and steps once so that Move has started before a key arrives. A queued
 * key acts from the next Step and stays down until its release is queued, so the tests alternate
 * Hold or Release with Step.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/input/Input.h"
#include "game/player/Move.h"
#include "support/TestWorld.h"

namespace {

using engine::Key;

// The shipped character (every clip), or a bare object with only the clips named.
struct Stage : test::HeadlessWorld {
    engine::GameObject* model = nullptr;
    game::Move* mover = nullptr;
    // The clip names and withAnimation count only when shipped is false, and without an Animation
    // the names are ignored too.
    explicit Stage(bool shipped = true, std::vector<std::string> clips = {}, bool withAnimation = true) {
        if (shipped) {
            model = Instantiate("KeyboardCharacter", {0, 0, 0}, engine::math::kIdentity).Get();
            if (!model) throw std::runtime_error("KeyboardCharacter: " + Log().Entries().back().text);
        } else {
            model = &CreateObject("Bare");
            if (withAnimation) {
                auto& animation = model->AddComponent<engine::Animation>();
                for (const std::string& name : clips) {
                    auto clip = std::make_shared<engine::AnimationClip>(name);
                    clip->loop = true;
                    animation.AddClip(clip);
                }
            }
            // Added after the Animation and its clips, so that they are in place when the Step
            // below starts Move.
            model->AddComponent<game::Move>();
        }
        mover = model->GetComponent<game::Move>();
        Step();  // started
    }
    engine::Animation* Clips() { return model->GetComponent<engine::Animation>(); }
    float Z() const { return model->GetTransform().Position().z; }
    float Yaw() const { return model->GetTransform().EulerAngles().y; }
    void Hold(Key key) { Input().QueueKey(key, true); }
    void Release(Key key) { Input().QueueKey(key, false); }
};

TEST(Move, HoldingUpWalksThenRunsOnThe170thFrameAndReleaseGlidesToAStop) {
    Stage s;
    ASSERT_TRUE(s.mover->hasAniComp);
    s.Hold(Key::UpArrow);
    s.Step(169);
    EXPECT_TRUE(s.Clips()->IsPlaying("walk"));
    EXPECT_FALSE(s.Clips()->IsPlaying("run"));
    // Walking covers 5 units a second: 169 frames make about 14.08 units.
    EXPECT_NEAR(s.Z(), 169 * 5.0f / 60.0f, 1e-3f);
    s.Step();
    EXPECT_TRUE(s.Clips()->IsPlaying("run"));
    // The 170th frame already moves at running speed, 0.333 units instead of 0.083.
    EXPECT_NEAR(s.Z(), 169 * 5.0f / 60.0f + 20.0f / 60.0f, 1e-3f);
    s.Step(10);
    const float running = s.Z();

    s.Release(Key::UpArrow);
    s.Step();
    EXPECT_TRUE(s.mover->stop);
    EXPECT_EQ(s.mover->move, 20.0f);
    EXPECT_TRUE(s.Clips()->IsPlaying("idle01"));
    EXPECT_NEAR(s.mover->blend, 20.0f / 60.0f, 1e-6f);  // one frame of running
    EXPECT_NEAR(s.Z() - running, 20.0f / 60.0f, 1e-4f);
    // The step shrinks over forty frames; forty additions of 0.025f fall a hair short of 1, so
    // a sliver of a step comes before the frame in which the model stands.
    const int frames = test::FramesUntil(
        s, [&] { return !s.mover->stop; }, 100);
    EXPECT_EQ(frames, 41);
    EXPECT_EQ(s.mover->delay, 0.0f);
    const float stood = s.Z();
    s.Step(10);
    // Exact equality on purpose: once stop clears, not even a sliver of movement may remain.
    EXPECT_EQ(s.Z(), stood);
}

TEST(Move, ReleasingAWalkFadesToIdleWithoutAGlide) {
    Stage s;
    s.Hold(Key::UpArrow);
    // Thirty frames stay well short of the 170 that start a run, so the release comes out of a
    // walk.
    s.Step(30);
    s.Release(Key::UpArrow);
    s.Step();
    const float z = s.Z();
    EXPECT_FALSE(s.mover->stop);
    EXPECT_TRUE(s.Clips()->IsPlaying("idle01"));
    // A third of a second is enough for the fade to end, after which walk no longer counts as
    // playing.
    s.Step(20);
    EXPECT_EQ(s.Z(), z);
    EXPECT_FALSE(s.Clips()->IsPlaying("walk"));
}

TEST(Move, WithoutARunClipOrAnAnimationTheModelOnlyWalks) {
    struct Case {
        const char* what;
        bool withAnimation;
    };
    for (const Case c : {Case{"no run clip", true}, Case{"no Animation at all", false}}) {
        SCOPED_TRACE(c.what);
        Stage s(false, {"walk", "idle01"}, c.withAnimation);
        EXPECT_EQ(s.mover->hasAniComp, c.withAnimation);
        s.Hold(Key::UpArrow);
        s.Step(300);  // far past the frame a run would start
        // 25 units. A run from frame 170 on would have given about 57.75, far outside the
        // tolerance.
        EXPECT_NEAR(s.Z(), 300 * 5.0f / 60.0f, 1e-2f);
        s.Release(Key::UpArrow);
        s.Step(60);
        EXPECT_FALSE(s.mover->stop);
        EXPECT_EQ(s.Log().Count(engine::LogLevel::Warning), 0);
    }
}

TEST(Move, ArrowsTurnAndAClipKeyWithoutItsClipStopsLaterKeysAndTurning) {
    Stage s;
    s.Hold(Key::LeftArrow);
    s.Step(30);
    // Half a second turns the model 50 degrees left, which reads back as 310 because the yaw is
    // not reported as negative.
    EXPECT_NEAR(s.Yaw(), 360.0f - 50.0f, 1e-2f);  // -100 degrees a second
    s.Hold(Key::RightArrow);
    s.Step(30);
    EXPECT_NEAR(s.Yaw(), 310.0f, 1e-2f);  // both held cancel out
    s.Release(Key::RightArrow);

    Stage bare(false, {"walk", "idle01", "attack01"});
    bare.Hold(Key::V);  // "damage away" is missing
    bare.Hold(Key::Q);
    bare.Hold(Key::LeftArrow);
    bare.Step(10);
    EXPECT_FALSE(bare.Clips()->IsPlaying("attack01"));
    EXPECT_NEAR(bare.Yaw(), 0.0f, 1e-4f);
    bare.Release(Key::V);
    bare.Step();
    // Q and the left arrow were held all along; releasing V is enough for both to be reached
    // again.
    EXPECT_TRUE(bare.Clips()->IsPlaying("attack01"));
    EXPECT_LT(bare.Yaw(), 360.0f);
    // One frame turns about 1.7 degrees, to roughly 358.3. The lower bound shows that the ten
    // blocked frames are not made up for, which would give about 341.7.
    EXPECT_GT(bare.Yaw(), 350.0f);
}

TEST(Move, AClipKeyFadesToItsClipAndQueuesIdleWhereTheTableSays) {
    struct Case {
        Key key;
        const char* clip;
        bool backToIdle;
    };
    const Case cases[] = {{Key::Q, "attack01", true}, {Key::X, "dead", false}, {Key::S, "damage", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // A fresh stage for each key, so no clip or queued idle carries over from the case before.
        Stage s;
        s.Hold(c.key);
        s.Step();
        s.Release(c.key);
        s.Step();
        EXPECT_TRUE(s.Clips()->IsPlaying(c.clip));
        s.RunFor(3.0);  // the one-shot ends
        EXPECT_EQ(s.Clips()->IsPlaying("idle01"), c.backToIdle);
    }
}

}  // namespace
