// Weapon records in data, and the synthesized weapon sounds.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "game/weapons/Firearms.h"
#include "support/TestWorld.h"

// The load of the bad record must be all or nothing: the object count is taken first and has to be
// unchanged afterwards, so a half-built object left in the world fails the test. The error must
// also lead the author of the data to the spot, naming the file with its line and the field as it
// was spelled.
TEST(WeaponData, RecordsLoadByFieldNameAndAnUnknownOneStopsTheLoad) {
    test::HeadlessWorld world(test::Options(HORDE_TEST_FIXTURES "/weapons"));
    const std::size_t before = world.ObjectCount();
    EXPECT_FALSE(world.Instantiate("BadRecord", engine::Vec3(0.0f), engine::math::kIdentity));
    EXPECT_EQ(world.ObjectCount(), before);
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "BadRecord.json:6"));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "bulletPrefabb"));

    auto good = world.Instantiate("GoodRecord", engine::Vec3(0.0f), engine::math::kIdentity);
    ASSERT_TRUE(good);
    auto* shotgun = good->GetComponent<game::PumpShotgunScriptVorn>();
    ASSERT_NE(shotgun, nullptr);
    ASSERT_EQ(shotgun->ShotgunSpawnpoints.bulletSpawnPoint.size(), 2u);
    // The list keeps the order of the record, so index 1 is the second object named there.
    EXPECT_EQ(shotgun->ShotgunSpawnpoints.bulletSpawnPoint[1]->Name(), "B");
}

TEST(WeaponData, SoundsAreTheSameInEveryWorld) {
    const char* const names[] = {"RifleShoot", "RifleShootSilenced", "ShotgunShoot", "ReloadOutOfAmmo", "EmptyClick",
                                 "Aim",        "GrenadeBounce",      "Explosion",    "ImpactMetal",     "GasTankFlame"};
    // Both worlds exist at once, so a clip may not depend on which world was built first.
    test::HeadlessWorld a, b;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto clipA = a.Assets().Find<engine::AudioClip>(name);
        auto clipB = b.Assets().Find<engine::AudioClip>(name);
        ASSERT_TRUE(clipA && clipB);
        // Two empty clips would compare equal below, so a minimum length is required first.
        EXPECT_GT(clipA->Length(), 0.01f);
        // This has to be an ASSERT: std::equal takes its length from the first range alone and
        // would read past the end of a shorter second clip.
        ASSERT_EQ(clipA->Samples().size(), clipB->Samples().size());
        EXPECT_TRUE(std::equal(clipA->Samples().begin(), clipA->Samples().end(), clipB->Samples().begin()));
    }
}

// The sprites a weapon turns on through its scopes are the ones the client draws over the view.
TEST(WeaponData, ScopeReticleSpritesAreMarkedAsReticles) {
    test::HeadlessWorld world;
    for (const char* name : {"AutomaticRifle", "GrenadeLauncher", "Handgun", "PumpShotgun"}) {
        SCOPED_TRACE(name);
        auto weapon = world.Instantiate(name, engine::Vec3(0.0f), engine::math::kIdentity);
        ASSERT_TRUE(weapon);
        auto* firearm = weapon->GetComponent<game::Firearm>();
        ASSERT_NE(firearm, nullptr);
        const auto& r = firearm->WeaponAttachmentRenderers;
        int scopes = 0;
        for (const auto* sprite :
             {&r.scope1SpriteRenderer, &r.scope2SpriteRenderer, &r.scope3SpriteRenderer, &r.scope4SpriteRenderer}) {
            // A weapon need not fill all four slots; the count below keeps one with no scope
            // sprite from passing unchecked.
            if (!*sprite) continue;
            ++scopes;
            EXPECT_TRUE((*sprite)->reticle) << (*sprite)->GetGameObject().Path();
        }
        EXPECT_GT(scopes, 0);
    }
}
