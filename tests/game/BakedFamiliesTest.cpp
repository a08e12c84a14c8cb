/*
 * Checks the baked sound and model families in two ways. The first test reads the build's files
 * from HORDE_BAKED_DIR and compares them bit for bit with what the game's code makes. The
 * BakeFolder tests write their own files to a temporary folder, open a World over it, then look
 * assets up by name while counting the warnings logged. A good file has to be used without a
 * warning, while a missing, stale or damaged one has to give way to the made family with one
 * warning. The files are written before the World is opened, and every case gets a new World.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/BakedFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Mesh.h"
#include "game/BakeKey.h"
#include "game/models/ModelFamilyFile.h"
#include "game/sounds/SoundFamilyFile.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace sounds = game::sounds;
namespace models = game::models;

// Compares bytes rather than values, so 0.0 and -0.0 differ while a NaN equals its own copy. The
// size test comes first because memcmp reads a.size_bytes() from both spans; two empty spans are
// equal without memcmp being handed their pointers, which may be null.
template <class T>
bool SameBits(std::span<const T> a, std::span<const T> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

std::string ReadWhole(const std::filesystem::path& path) { return test::ReadFile(path); }

// Binary mode keeps newline bytes in the data as they are. The stream is a temporary, so the file
// is closed by the time this returns and a World opened next reads it whole.
void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the build baked is what the game's code makes, to the bit: the game sounds and looks the
// same whether a family was read or made.
TEST(BakedFamilies, TheBuildsBakeIsWhatTheCodeMakes) {
    for (const auto& family : sounds::Families()) {
        SCOPED_TRACE(family.name);
        // One descriptor gives both the path to read and the kind and key the header is checked
        // against, so a bake made under another key stops at the ASSERT below.
        const engine::BakedFamily file{"sounds", family.name, sounds::kSoundFileExtension, sounds::kSoundFileKind,
                                       game::BakeKey()};
        const std::string bytes = ReadWhole(engine::BakedFamilyPath(HORDE_BAKED_DIR, file));
        std::string_view body;
        std::string problem;
        ASSERT_EQ(engine::ReadBakedFile(bytes, file.kind, file.key, body, problem), engine::BakedRead::Read) << problem;
        sounds::Family read;
        ASSERT_TRUE(sounds::ReadSoundFamilyBody(body, read, problem)) << problem;
        const sounds::Family made = family.make();
        // The loop indexes both families by the same number, so a difference in size has to end
        // the test here.
        ASSERT_EQ(read.size(), made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(read[i]->Name(), made[i]->Name());
            EXPECT_EQ(read[i]->SampleRate(), made[i]->SampleRate());
            EXPECT_EQ(read[i]->Channels(), made[i]->Channels());
            EXPECT_EQ(read[i]->Length(), made[i]->Length());
            EXPECT_TRUE(SameBits(read[i]->Samples(), made[i]->Samples())) << made[i]->Name();
        }
    }
    for (const auto& family : models::Families()) {
        SCOPED_TRACE(family.prefix);
        const engine::BakedFamily file{"models", family.prefix, models::kModelFileExtension, models::kModelFileKind,
                                       game::BakeKey()};
        const std::string bytes = ReadWhole(engine::BakedFamilyPath(HORDE_BAKED_DIR, file));
        std::string_view body;
        std::string problem;
        ASSERT_EQ(engine::ReadBakedFile(bytes, file.kind, file.key, body, problem), engine::BakedRead::Read) << problem;
        models::Meshes read;
        ASSERT_TRUE(models::ReadModelFamilyBody(body, read, problem)) << problem;
        const models::Meshes made = family.make();
        ASSERT_EQ(read.size(), made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            // The arrays are compared one by one, so a failure tells which of them differs; the
            // trace adds the family and the mesh.
            const engine::Mesh &a = *read[i], &b = *made[i];
            SCOPED_TRACE(b.Name());
            EXPECT_EQ(a.Name(), b.Name());
            EXPECT_TRUE(SameBits(a.Positions(), b.Positions()));
            EXPECT_TRUE(SameBits(a.Normals(), b.Normals()));
            EXPECT_TRUE(SameBits(a.Colors(), b.Colors()));
            EXPECT_TRUE(SameBits(a.Indices(), b.Indices()));
            EXPECT_EQ(a.BoundsMin(), b.BoundsMin());
            EXPECT_EQ(a.BoundsMax(), b.BoundsMax());
        }
    }
}

// A World over a bake of its own, with a store of its own, so nothing comes from another test.
class BakeFolder : public ::testing::Test {
protected:
    test::TempDir folder{"baked-families"};
    // Builds the layout by hand, such as sounds/Zombie plus the extension, while the test above
    // gets it from BakedFamilyPath. If the engine's layout changes, this has to follow, or the
    // Worlds here won't find the files.
    std::filesystem::path Path(const char* kindFolder, const char* name, const char* extension) const {
        return folder / kindFolder / (std::string(name) + extension);
    }
    std::filesystem::path Zombie() const { return Path("sounds", "Zombie", sounds::kSoundFileExtension); }
    std::filesystem::path Rifle() const { return Path("models", "Rifle", models::kModelFileExtension); }
    // The new SharedAssets matters within a test too: a loop that opens a World per case would
    // otherwise risk finding the family left by the case before.
    std::unique_ptr<test::HeadlessWorld> World() const {
        engine::WorldOptions options = test::Options();
        options.bakedRoot = folder.Path().string();
        options.sharedAssets = std::make_shared<engine::SharedAssets>();
        return std::make_unique<test::HeadlessWorld>(options);
    }
    // Warnings logged while `find` ran, and their text.
    static int WarningsDuring(test::HeadlessWorld& world, const std::function<void()>& find, std::string& text) {
        // Taking the difference leaves out warnings logged before the lookups, such as while the
        // World was opened.
        const int before = world.Log().Count(engine::LogLevel::Warning);
        find();
        for (const auto& e : world.Log().Entries())
            if (e.level == engine::LogLevel::Warning) text += e.text + "\n";
        return world.Log().Count(engine::LogLevel::Warning) - before;
    }
};

// The zombie family with its first clip at half volume: a World that plays it read the bake.
sounds::Family QuieterZombies() {
    // The first clip keeps its name and sample rate, so it is found under the same name, and the
    // other clips stay as made.
    sounds::Family family = sounds::ZombieSounds();
    std::vector<float> samples(family[0]->Samples().begin(), family[0]->Samples().end());
    for (float& s : samples) s *= 0.5f;
    family[0] = engine::AudioClip::FromSamples(family[0]->Name(), std::move(samples), family[0]->SampleRate(), 1);
    return family;
}

TEST_F(BakeFolder, AWorldPlaysTheBakedFamilyAndShowsTheBakedModel) {
    WriteWhole(Zombie(), sounds::WriteSoundFamily(QuieterZombies(), game::BakeKey()));
    models::Meshes rifle = models::RifleMeshes();
    engine::Mesh::Data data{{rifle[0]->Positions().begin(), rifle[0]->Positions().end()},
                            {rifle[0]->Normals().begin(), rifle[0]->Normals().end()},
                            {rifle[0]->Colors().begin(), rifle[0]->Colors().end()},
                            {rifle[0]->Indices().begin(), rifle[0]->Indices().end()}};
    // Scaling all three axes alike leaves directions unchanged, so the copied normals still fit
    // and are still of unit length.
    for (engine::Vec3& p : data.positions) p *= 2.0f;
    std::string error;
    rifle[0] = engine::Mesh::CreateWithUnitNormals(rifle[0]->Name(), std::move(data), error);
    ASSERT_TRUE(rifle[0]) << error;
    WriteWhole(Rifle(), models::WriteModelFamily(rifle, game::BakeKey()));

    auto world = World();
    std::string warned;
    std::shared_ptr<const engine::AudioClip> sprint, death;
    std::shared_ptr<const engine::Mesh> part;
    EXPECT_EQ(WarningsDuring(
                  *world,
                  [&] {
                      sprint = world->Assets().Find<engine::AudioClip>("ZombieSprint");
                      death = world->Assets().Find<engine::AudioClip>("ZombieDeath");
                      part = world->Assets().Find<engine::Mesh>(rifle[0]->Name());
                  },
                  warned),
              0)
        << warned;
    ASSERT_TRUE(sprint && death && part);
    const sounds::Family made = sounds::ZombieSounds();
    // Tells the baked clip from a made one as long as sample 1000 exists and isn't zero.
    EXPECT_EQ(sprint->Samples()[1000], made[0]->Samples()[1000] * 0.5f);
    EXPECT_TRUE(SameBits(death->Samples(), made[1]->Samples()));
    // rifle[0] was replaced by the doubled mesh above, so this expects the enlarged bounds, not
    // those the code makes.
    EXPECT_EQ(part->BoundsMax(), rifle[0]->BoundsMax());
}

// A bake that lacks a family, holds one from other code, or holds one damaged is never used: one
// warning naming the file, and the family is made as it would be without a bake.
TEST_F(BakeFolder, AMissingStaleOrCorruptFamilyIsMadeInsteadWithOneWarning) {
    const std::string good = sounds::WriteSoundFamily(sounds::ZombieSounds(), game::BakeKey());
    std::string flipped = good;
    // Changes one bit in the middle and leaves the length alone, unlike the truncated case below.
    flipped[flipped.size() / 2] ^= 0x40;
    // A body that passes the checksum yet holds no clip: its first sample is not a number.
    std::string nanBytes;
    {
        std::string_view body;
        std::string problem;
        ASSERT_EQ(engine::ReadBakedFile(good, sounds::kSoundFileKind, game::BakeKey(), body, problem),
                  engine::BakedRead::Read);
        std::string changed(body);
        // After the clip count, the name, the rate, the channels and the sample count.
        const std::size_t at = 4 + 4 + std::strlen("ZombieSprint") + 4 + 4 + 4;
        // The offset is 4 + 4 + 12 + 4 + 4 + 4 = 32, the 12 being the letters of ZombieSprint, so
        // bytes 32 to 35 are overwritten. A change to the body's layout has to be followed in that
        // sum.
        const float bad = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(changed.data() + at, &bad, sizeof bad);
        // Wrapping the changed body anew gives it a matching header, so only the reading of the
        // clips can refuse it.
        nanBytes = engine::WriteBakedFile(sounds::kSoundFileKind, game::BakeKey(), changed);
    }
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* says;
    };
    // The stale file holds the quieter clip, so using it despite its key would show in the samples
    // compared at the end. The file of another kind is whole and has the right key, and is still
    // reported as corrupt.
    const Case cases[] = {
        {"missing", "", "unreadable"},
        {"stale", sounds::WriteSoundFamily(QuieterZombies(), game::BakeKey() + 1), "stale"},
        {"flipped byte", flipped, "corrupt"},
        {"truncated", good.substr(0, good.size() - 9), "corrupt"},
        {"another kind", models::WriteModelFamily(models::RifleMeshes(), game::BakeKey()), "corrupt"},
        {"a sample not a number", nanBytes, "corrupt"},
    };
    const sounds::Family made = sounds::ZombieSounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the case before; in the missing case the folder then exists but is
        // empty.
        std::filesystem::remove_all(folder / "sounds");
        std::filesystem::create_directories(folder / "sounds");
        if (!c.bytes.empty()) WriteWhole(Zombie(), c.bytes);
        auto world = World();
        std::string warned;
        std::shared_ptr<const engine::AudioClip> sprint;
        // Two clips of one family are looked up, yet one warning is expected: the failure is
        // reported per family, not per clip.
        EXPECT_EQ(WarningsDuring(
                      *world,
                      [&] {
                          sprint = world->Assets().Find<engine::AudioClip>("ZombieSprint");
                          world->Assets().Find<engine::AudioClip>("ZombieDeath");
                      },
                      warned),
                  1)
            << warned;
        EXPECT_NE(warned.find(Zombie().string()), std::string::npos) << warned;
        EXPECT_NE(warned.find(c.says), std::string::npos) << warned;
        ASSERT_TRUE(sprint);
        EXPECT_TRUE(SameBits(sprint->Samples(), made[0]->Samples()));
    }
}

// A model body that passes the checksum but would draw past its vertices is refused by the mesh's
// own checks, and the family is built instead.
TEST_F(BakeFolder, AModelThatIndexesPastItsVerticesIsBuiltInstead) {
    models::Meshes rifle = models::RifleMeshes();
    engine::BakedWriter body;
    // The body is written by hand in the order the reader takes it: mesh count, name, positions,
    // normals, colours, indices. It holds one mesh only.
    body.Put(std::uint32_t{1});
    body.PutText(rifle[0]->Name());
    body.PutArray(rifle[0]->Positions());
    body.PutArray(rifle[0]->Normals());
    body.PutArray(rifle[0]->Colors());
    std::vector<std::uint32_t> indices(rifle[0]->Indices().begin(), rifle[0]->Indices().end());
    // Valid indices end at the vertex count less one, so this is the smallest bad value: with 24
    // vertices, 23 is the last good index and 24 is refused.
    indices[4] = static_cast<std::uint32_t>(rifle[0]->Positions().size());
    body.PutArray(std::span<const std::uint32_t>(indices));
    WriteWhole(Rifle(), engine::WriteBakedFile(models::kModelFileKind, game::BakeKey(), body.Bytes()));

    auto world = World();
    std::string warned;
    std::shared_ptr<const engine::Mesh> part;
    EXPECT_EQ(WarningsDuring(
                  *world, [&] { part = world->Assets().Find<engine::Mesh>(rifle[0]->Name()); }, warned),
              1)
        << warned;
    // The 4 is the place of the changed entry in the index list, not the vertex it refers to.
    EXPECT_NE(warned.find("index 4"), std::string::npos) << warned;
    ASSERT_TRUE(part);
    EXPECT_TRUE(SameBits(part->Indices(), rifle[0]->Indices()));
    // The file held only the first mesh, so finding the second shows that the whole family was
    // built, not just the refused part.
    EXPECT_TRUE(world->Assets().Find<engine::Mesh>(rifle[1]->Name()));
}

}  // namespace
