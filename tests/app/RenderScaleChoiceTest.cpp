// The web build's render scale on Auto, chosen from the first frames' speed.
#include <gtest/gtest.h>

#include "app/RenderScaleChoice.h"

namespace {

using app::RenderScaleChoice;

// Feeds frames of `ms` until the choice settles (or a bound is reached); the frames it took.
int RunUntilDecided(RenderScaleChoice& choice, double ms, int bound = 10000) {
    int frames = 0;
    while (!choice.Decided() && frames < bound) choice.Frame(ms), ++frames;
    // A result equal to the bound can mean the choice never settled.
    return frames;
}

TEST(RenderScaleChoice, StartsAtTheHighestRatioTheDeviceHas) {
    struct Case {
        double device, start;
    };
    // Covers both limits and the steps between: 3.0 is capped to 2.0, 1.75 drops to 1.5, and 0.5
    // is raised to 0.75.
    for (const Case c : {Case{3.0, 2.0}, Case{2.0, 2.0}, Case{1.75, 1.5}, Case{1.0, 1.0}, Case{0.5, 0.75}})
        EXPECT_DOUBLE_EQ(RenderScaleChoice(c.device).Ratio(), c.start) << "device ratio " << c.device;
}

TEST(RenderScaleChoice, FastFramesKeepTheRatioAfterOneWindow) {
    RenderScaleChoice choice(2.0);
    // The exact count shows that the warm-up comes on top of the measured window and that one
    // window is enough.
    EXPECT_EQ(RunUntilDecided(choice, 16.7), RenderScaleChoice::kWarmUpFrames + RenderScaleChoice::kMeasuredFrames);
    EXPECT_DOUBLE_EQ(choice.Ratio(), 2.0);
    EXPECT_DOUBLE_EQ(choice.MedianMs(), 16.7);
}

TEST(RenderScaleChoice, SlowFramesStepDownToTheLowestAndSettleThere) {
    RenderScaleChoice choice(3.0);
    int changes = 0;
    // Frame returns true when it changes the ratio, so the sum counts the steps down from 2.0; the
    // loop's limit stops a choice that never settles.
    for (int i = 0; i < 1000 && !choice.Decided(); ++i) changes += choice.Frame(50.0);
    EXPECT_TRUE(choice.Decided());
    EXPECT_EQ(changes, 3);
    EXPECT_DOUBLE_EQ(choice.Ratio(), 0.75);
    EXPECT_FALSE(choice.Frame(50.0)) << "a settled choice changes no more";
}

TEST(RenderScaleChoice, SettlesAtTheFirstRatioThatKeepsUp) {
    RenderScaleChoice choice(2.0);
    while (choice.Ratio() == 2.0) choice.Frame(30.0);  // too slow at 2
    // The slow frames at 2 must not count against 1.5, which is judged on its own frames.
    RunUntilDecided(choice, 18.0);                     // fast enough at 1.5
    EXPECT_DOUBLE_EQ(choice.Ratio(), 1.5);
}

TEST(RenderScaleChoice, AFewLongFramesDoNotLowerIt) {
    RenderScaleChoice choice(2.0);
    for (int i = 0; i < RenderScaleChoice::kWarmUpFrames; ++i) choice.Frame(16.7);
    // One frame in six takes 400 ms: the mean would be near 81 ms, but the median stays at 16.7.
    // The warm-up is fed first so that the long frames fall inside the measured window.
    for (int i = 0; i < RenderScaleChoice::kMeasuredFrames; ++i) choice.Frame(i % 6 == 0 ? 400.0 : 16.7);
    EXPECT_TRUE(choice.Decided());
    EXPECT_DOUBLE_EQ(choice.Ratio(), 2.0);
}

}  // namespace
