// Meshes read from files instead of built: the player's cache, the build's baked arenas, and
// everything a damaged or outdated file must not get past.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/SceneManager.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerFiles.h"
#include "game/GameTypes.h"
#include "game/flow/GameManager.h"
#include "support/NavArena.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

using engine::NavMeshOrigin;
using engine::Vec3;
using test::HeadlessWorld;

// Loads small scenes through a headless world and asks where each mesh came from: the bake, the
// cache or a fresh build. Files on disk are the shared state: one Load leaves a cache file that
// the next one finds, and a test may damage or replace it in between. Meshes count as the same
// when their exported tiles and their answers to queries are equal. Damage is made at known
// offsets: the file's header is its first 32 bytes, the tile set follows, and the first tile's
// data begins 48 bytes into that set.
std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A file that can't be opened reads as an empty string, not an error. Binary mode keeps line-end
// bytes from being changed on Windows.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed when this statement ends, and a Load
    // right after sees all the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The mesh's answers to the queries agents live by: the nearest mesh point around the arena, and
// where an agent walking from one side of the wall to the other is after each second.
std::vector<Vec3> Answers(HeadlessWorld& world) {
    // 169 grid points, 13 each way, then 12 positions of the walker: 181 answers, in the same
    // order each time so that two lists can be compared.
    std::vector<Vec3> answers;
    for (float x = -15.0f; x <= 15.0f; x += 2.5f)
        for (float z = -15.0f; z <= 15.0f; z += 2.5f) {
            // Starts from zero at each point, so no answer is carried over from the point before.
            Vec3 nearest(0.0f);
            world.Navigation().FindNearestPoint({x, 0.5f, z}, {3, 2, 3}, nearest);
            answers.push_back(nearest);
        }
    auto& walker = world.CreateObject("Walker");
    walker.GetTransform().SetPosition({-8, 0, 0});
    auto& agent = walker.AddComponent<engine::NavMeshAgent>();
    agent.SetDestination({8, 0, 0});
    for (int second = 0; second < 12; ++second) {
        world.Step(60);
        answers.push_back(walker.GetTransform().Position());
    }
    return answers;
}

// Scenes of the standard arena in a folder of their own, loaded with the player's cache (and
// the baked files) where the test puts them.
class NavMeshFileTest : public ::testing::Test {
protected:
    // Declared first, because the paths below are built from it in order of declaration.
    test::TempDir folder{"navfile"};
    std::filesystem::path assets = folder / "assets";
    std::filesystem::path player = folder / "player";
    std::filesystem::path baked = folder / "baked";
    test::NavArena arena = test::NavArena::Standard();

    void SetUp() override { Scene("Arena", "{}"); }
    // The navigation text is JSON, put in as it stands. Writing a name again replaces that scene's
    // settings.
    void Scene(const std::string& name, const std::string& navigation) {
        WriteWhole(assets / "scenes" / (name + ".json"),
                   "{\"settings\": {\"navigation\": " + navigation + "}, \"objects\": []}\n");
    }
    // Makes a new world each time over the same folders, so what one call wrote to disk the next
    // can read. The checks are EXPECT because ASSERT needs a function that returns void.
    std::unique_ptr<HeadlessWorld> Load(const std::string& scene = "Arena") {
        engine::WorldOptions options = test::Options(assets.string());
        options.playerFolders = engine::FoldersAt(player.string());
        options.bakedRoot = baked.string();
        auto world = std::make_unique<HeadlessWorld>(options);
        // Set before the scene loads, since the load is what asks for the triangles. It reads the
        // fixture's arena, so the world must not outlive the test.
        world->Navigation().geometrySource = [this](std::vector<Vec3>& v, std::vector<int>& t) {
            v = arena.vertices;
            t = arena.triangles;
        };
        EXPECT_TRUE(world->Scenes().LoadSceneNow(scene));
        EXPECT_TRUE(world->Navigation().HasMesh());
        return world;
    }
    std::filesystem::path CacheFile(const std::string& scene = "Arena") const {
        return player / "cache" / engine::NavMeshCacheName(assets.string(), scene);
    }
    static int Warnings(HeadlessWorld& world) { return world.Log().Count(engine::LogLevel::Warning); }
    // What was warned, for a failure's message.
    static std::string Warned(HeadlessWorld& world) {
        std::string text;
        for (const engine::LogEntry& e : world.Log().Entries())
            if (e.level == engine::LogLevel::Warning) text += "\n  warned: " + e.text;
        return text;
    }
};

TEST_F(NavMeshFileTest, ABuiltMeshIsCachedAndTheNextLoadReadsItAndAnswersAlike) {
    auto first = Load();
    EXPECT_EQ(first->Navigation().MeshOrigin(), NavMeshOrigin::Built);
    EXPECT_EQ(Warnings(*first), 0) << "no file yet is the first load, no fault" << Warned(*first);
    EXPECT_TRUE(first->Log().Contains(engine::LogLevel::Info, "no baked or cached mesh yet"));
    ASSERT_TRUE(std::filesystem::exists(CacheFile()));

    auto second = Load();
    EXPECT_EQ(second->Navigation().MeshOrigin(), NavMeshOrigin::Cached);
    EXPECT_EQ(Warnings(*second), 0) << Warned(*second);
    EXPECT_EQ(second->Navigation().ExportTileSet(), first->Navigation().ExportTileSet()) << "the same tiles";
    EXPECT_EQ(Answers(*second), Answers(*first));
}

TEST_F(NavMeshFileTest, ATiledMeshRoundTripsThroughTheCache) {
    // The tile size splits the arena; the check below for more than one tile makes sure this
    // doesn't just repeat the untiled test.
    Scene("Tiled", R"({"tileSize": 32})");
    auto first = Load("Tiled");
    auto second = Load("Tiled");
    EXPECT_EQ(second->Navigation().MeshOrigin(), NavMeshOrigin::Cached);
    engine::NavTileSet set;
    std::string problem;
    const std::string tiles = second->Navigation().ExportTileSet();
    ASSERT_TRUE(engine::ReadNavTileSet(Bytes(tiles), set, problem)) << problem;
    EXPECT_GT(set.tiles.size(), 1u);
    EXPECT_EQ(tiles, first->Navigation().ExportTileSet());
    EXPECT_EQ(Answers(*second), Answers(*first));
}

// A file that is there but must not be used: one warning, a fresh build, and a sound file after.
TEST_F(NavMeshFileTest, AStaleOrCorruptCacheFileIsRebuiltWithOneWarningAndReplaced) {
    Load();
    const std::string good = ReadWhole(CacheFile());
    // Drops the 32-byte file header and leaves the bare tile set.
    const std::string tiles = good.substr(32);
    engine::NavTileSet set;
    std::string problem;
    ASSERT_TRUE(engine::ReadNavTileSet(Bytes(tiles), set, problem)) << problem;
    // The key is read back from byte 16 of the header, so files made below can match the scene and
    // fail for their own damage alone.
    const std::uint64_t key = [&] {
        std::uint64_t k = 0;
        std::memcpy(&k, good.data() + 16, sizeof k);
        return k;
    }();
    // Gives changed tiles a new header that fits them, so the damage gets past the whole-file
    // check and has to be caught by the tile checks.
    auto rewrapped = [&](std::string changed) { return engine::WriteNavMeshFile(key, changed); };
    // Sound to our checks, but two tiles in one place.
    const std::string twice = [&] {
        engine::NavTileSet s = set;
        // Room for both, so the second is refused for its place and not for want of space.
        s.params.maxTiles = 2;
        s.tiles = {{0, set.tiles[0].data}, {0, set.tiles[0].data}};
        return engine::WriteNavMeshFile(key, engine::WriteNavTileSet(s));
    }();
    std::string flipped = good;
    // One bit in the middle of the file, with the header left as it was, so the check over all the
    // mesh bytes must catch it.
    flipped[good.size() / 2] ^= 0x40;
    std::string badTileSize = tiles;
    badTileSize[44] ^= 0x04;  // the first tile's byte count

    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    };
    // Each case names the words of the check that should catch it, so a file refused for another
    // reason fails the test too.
    const Case cases[] = {
        {"empty", "", "corrupt: not a navigation mesh file"},
        {"truncated", good.substr(0, good.size() - 7), "corrupt: holds"},
        {"bad magic", "X" + good.substr(1), "corrupt: not a navigation mesh file"},
        {"a flipped bit", flipped, "corrupt: its mesh bytes are damaged"},
        {"another key", engine::WriteNavMeshFile(key + 1, tiles), "stale: built from other triangles or settings"},
        {"another format",
         [&] {
             std::string s = good;
             s[8] = 9;
             return s;
         }(),
         "stale: written in format 9"},
        {"a tile's size", rewrapped(badTileSize), "corrupt: tile 0"},
        {"not a Detour tile",
         [&] {
             std::string s = tiles;
             s[48] = 'X';
             return rewrapped(s);
         }(),
         "corrupt: tile 0: not a Detour tile"},
        {"a tile Detour refuses", twice, "corrupt: Detour refused tile 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(CacheFile(), c.bytes);
        auto world = Load();
        EXPECT_EQ(world->Navigation().MeshOrigin(), NavMeshOrigin::Built);
        EXPECT_EQ(Warnings(*world), 1) << Warned(*world);
        EXPECT_TRUE(world->Log().Contains(engine::LogLevel::Warning, c.said));
        // Byte for byte, which holds because the same arena and settings build the same tiles.
        EXPECT_EQ(ReadWhole(CacheFile()), good) << "replaced by the fresh build's";
    }
}

TEST_F(NavMeshFileTest, ChangedNavigationSettingsMakeTheCachedMeshStale) {
    auto before = Load();
    // The same scene name means the same cache file, but the key also covers the settings and no
    // longer fits.
    Scene("Arena", R"({"agentRadius": 1.0})");
    auto changed = Load();
    EXPECT_EQ(changed->Navigation().MeshOrigin(), NavMeshOrigin::Built);
    EXPECT_TRUE(changed->Log().Contains(engine::LogLevel::Warning, "stale"));
    Vec3 nearest;
    // The box reaches from x = 10 to 30 and its centre lies off the mesh, so the answer is a point
    // on the mesh's edge.
    ASSERT_TRUE(changed->Navigation().FindNearestPoint({20, 0, 0}, {10, 2, 10}, nearest));
    EXPECT_NEAR(nearest.x, 14.0f, 0.25f) << "the wider agent's mesh, not the old one";
    // The new build replaced the stale file, so the same settings now find a mesh that fits.
    EXPECT_EQ(Load()->Navigation().MeshOrigin(), NavMeshOrigin::Cached);
}

TEST_F(NavMeshFileTest, ABakedMeshIsReadFirstAndAStaleOneIsNotUsed) {
    std::string bakedTiles;
    {
        auto built = Load();
        // Kept as bytes, because this world is gone at the end of the block, before the player
        // folder is deleted.
        bakedTiles = built->Navigation().ExportTileSet();
    }
    // Empty settings are the defaults, as the scene's {} gives, so this key matches the one the
    // load works out.
    const std::uint64_t key = engine::NavMeshKey(arena.vertices, arena.triangles, {});
    WriteWhole(engine::BakedNavMeshPath(baked.string(), "Arena"), engine::WriteNavMeshFile(key, bakedTiles));
    std::filesystem::remove_all(player);

    auto fromBake = Load();
    EXPECT_EQ(fromBake->Navigation().MeshOrigin(), NavMeshOrigin::Baked);
    EXPECT_EQ(Warnings(*fromBake), 0) << Warned(*fromBake);
    EXPECT_FALSE(std::filesystem::exists(CacheFile())) << "a baked mesh is not cached again";

    WriteWhole(engine::BakedNavMeshPath(baked.string(), "Arena"), engine::WriteNavMeshFile(key ^ 1, bakedTiles));
    // The load from the bake cached nothing, so with the bake refused a build is all that is left.
    auto stale = Load();
    EXPECT_EQ(stale->Navigation().MeshOrigin(), NavMeshOrigin::Built);
    EXPECT_EQ(Warnings(*stale), 1) << Warned(*stale);
    EXPECT_TRUE(stale->Log().Contains(engine::LogLevel::Warning, "the baked mesh of scene 'Arena'"));
    // The stale bake is still there; the cache is used once it has been turned down.
    EXPECT_EQ(Load()->Navigation().MeshOrigin(), NavMeshOrigin::Cached) << "the build was kept for next time";
}

TEST_F(NavMeshFileTest, WithoutACacheFolderNothingIsKeptAndNothingWarns) {
    // Unlike Load, this sets no player folders and no baked root.
    engine::WorldOptions options = test::Options(assets.string());
    HeadlessWorld world(options);
    world.Navigation().geometrySource = [this](std::vector<Vec3>& v, std::vector<int>& t) {
        v = arena.vertices;
        t = arena.triangles;
    };
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Arena"));
    EXPECT_EQ(world.Navigation().MeshOrigin(), NavMeshOrigin::Built);
    EXPECT_EQ(Warnings(world), 0);
}

// Any cut of a sound file, and a wild value in any word of a tile's header, is refused or loads
// a mesh that Detour can use; never a crash or an overread (the sanitizer build watches).
TEST_F(NavMeshFileTest, EveryTruncationAndEveryWildTileHeaderWordIsHandled) {
    auto world = Load();
    const std::string tiles = world->Navigation().ExportTileSet();
    // Any number will do, as the same one is given for writing and reading.
    const std::uint64_t key = 7;
    const std::string file = engine::WriteNavMeshFile(key, tiles);
    engine::NavTileSet set;
    std::string problem;
    for (std::size_t n = 0; n < file.size(); ++n)
        ASSERT_NE(engine::ReadNavMeshFile(Bytes(file).first(n), key, set, problem), engine::NavFileRead::Read) << n;
    // The bare tile set has no file header to give the cut away, so its own reader must notice.
    for (std::size_t n = 0; n < tiles.size(); ++n)
        ASSERT_FALSE(engine::ReadNavTileSet(Bytes(tiles).first(n), set, problem)) << n;

    constexpr std::size_t kFirstTile = 48;
    // 25 words of 4 bytes cover bytes 48 to 147 of the set; three values in each make 75 damaged
    // files.
    for (std::size_t word = 0; word < 25; ++word)
        for (std::uint32_t wild : {0x7fffffffu, 0x80000000u, 0xffffu}) {
            std::string changed = tiles;
            std::memcpy(changed.data() + kFirstTile + 4 * word, &wild, sizeof wild);
            const std::string wrapped = engine::WriteNavMeshFile(key, changed);
            if (engine::ReadNavMeshFile(Bytes(wrapped), key, set, problem) != engine::NavFileRead::Read) continue;
            std::string error;
            // Load may refuse the tiles as well. If it takes them a query follows, since a wild
            // value may do its harm only when the mesh is walked.
            if (world->Navigation().Load(set, {}, &error)) {
                Vec3 nearest;
                world->Navigation().FindNearestPoint({0, 0, 0}, {30, 30, 30}, nearest);
            }
        }
}

#ifdef HORDE_BAKED_DIR
// The arenas as shipped: each load reads the build's bake, which answers as a fresh build does.
TEST(BakedArenas, EachShippedArenaLoadsItsBakedMeshWhichAnswersAsABuild) {
    for (const char* scene : {"Map1", "Map2", "MenuBackdrop"}) {
        SCOPED_TRACE(scene);
        engine::WorldOptions options = test::Options(HORDE_ASSETS_DIR);
        options.bakedRoot = HORDE_BAKED_DIR;
        game::UseGame(options);
        // The instance is static and would carry over from one arena to the next, so it is cleared
        // before and after each.
        game::GameManager::instance = {};
        HeadlessWorld world(options);
        ASSERT_TRUE(world.Scenes().LoadSceneNow(scene));
        EXPECT_EQ(world.Navigation().MeshOrigin(), NavMeshOrigin::Baked);
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
        std::vector<Vec3> nearestBaked, nearestBuilt;
        // 17 by 17 points, 289, in a fixed order so the lists match by index. It asks whichever
        // mesh is loaded at the time, so it serves both before and after Build.
        auto sample = [&](std::vector<Vec3>& out) {
            for (float x = -24.0f; x <= 24.0f; x += 3.0f)
                for (float z = -24.0f; z <= 24.0f; z += 3.0f) {
                    Vec3 nearest(0.0f);
                    world.Navigation().FindNearestPoint({x, 1.0f, z}, {2, 4, 2}, nearest);
                    out.push_back(nearest);
                }
        };
        sample(nearestBaked);
        // Taken before Build, which puts a new mesh in the bake's place.
        const std::string bakedTiles = world.Navigation().ExportTileSet();
        std::vector<Vec3> vertices;
        std::vector<int> triangles;
        world.Physics().StaticGeometry(vertices, triangles);
        std::string error;
        ASSERT_TRUE(world.Navigation().Build(vertices, triangles, world.Navigation().Settings(), &error)) << error;
        sample(nearestBuilt);
#ifdef __EMSCRIPTEN__
        // Baked by the native Recast; the module's own build may round a vertex differently.
        for (std::size_t i = 0; i < nearestBaked.size(); ++i)
            EXPECT_LT(glm::length(nearestBaked[i] - nearestBuilt[i]), 0.3f) << i;
#else
        // The same triangles and settings must give the same bytes here, so there is no tolerance.
        EXPECT_EQ(bakedTiles, world.Navigation().ExportTileSet());
        EXPECT_EQ(nearestBaked, nearestBuilt);
#endif
        game::GameManager::instance = {};
    }
}
#endif

}  // namespace
