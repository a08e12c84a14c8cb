/*
 * Checks the game's synthesised sounds from two sides: as the list AllSounds builds, and as assets
 * that a World finds by name. The first test builds the list twice and compares the two clip by
 * clip; the second looks names up through FamilyOf and then through the asset database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "game/sounds/SoundBank.h"
#include "support/TestWorld.h"

namespace {

using game::sounds::AllSounds;

TEST(SoundBank, EveryClipIsAudibleUniqueAndDeterministic) {
    const auto first = AllSounds();
    const auto second = AllSounds();
    // Fatal on a mismatch, because the loop uses an index of the first list to read the second.
    ASSERT_EQ(first.size(), second.size());
    std::set<std::string> names;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const auto& clip = *first[i];
        SCOPED_TRACE(clip.Name());
        EXPECT_TRUE(names.insert(clip.Name()).second) << "two clips share a name";
        EXPECT_GT(clip.Length(), 0.1f);
        EXPECT_LT(clip.Length(), 4.0f);  // short clips keep World creation cheap
        float peak = 0.0f;
        for (float s : clip.Samples()) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
        const auto a = clip.Samples();
        const auto b = second[i]->Samples();
        // The four-iterator form also fails when lengths differ, and samples must match exactly,
        // with no tolerance.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "synthesis is not repeatable";
    }
}

// Every clip of the bank is reachable by name and names the family that makes it; other names
// still reach the engine's own sound loader.
TEST(SoundBank, InstallGameServesEveryClipByName) {
    for (const auto& clip : AllSounds()) {
        const auto family = game::sounds::FamilyOf(clip->Name());
        // Must stop here when nothing is found, since the result is called two lines down.
        ASSERT_TRUE(family) << clip->Name() << " cannot be found by name";
        bool inFamily = false;
        for (const auto& c : family()) inFamily |= c->Name() == clip->Name();
        EXPECT_TRUE(inFamily) << clip->Name();
    }
    test::HeadlessWorld world;
    for (const char* name :
         {"ZombieSprint", "ZombieDeath", "WolfGrowl", "WolfHurt", "WolfDeath", "RhinoSnort", "RhinoAttack",
          "RhinoDeath", "BullSnort", "BullDeath", "DevilWings", "LevelUp", "DevilSpawn", "WeaponsSpawn", "GetHurt"}) {
        const auto clip = world.Assets().Find<engine::AudioClip>(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->Name(), name);
        // Compares the handles, not the samples, so an identical clip synthesised again would
        // still fail.
        EXPECT_EQ(clip, world.Assets().Find<engine::AudioClip>(name)) << "made twice";
    }
    std::string error;
    EXPECT_FALSE(world.Assets().Find<engine::AudioClip>("NoSuchSound", &error));
    // The string starts empty, so this also fails if the lookup reports nothing.
    EXPECT_NE(error.find("NoSuchSound"), std::string::npos) << error;
}

}  // namespace
