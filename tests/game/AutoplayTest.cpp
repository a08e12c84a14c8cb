// The autoplay bot in the arenas, and replays: the per-frame state hash of a run and of the replay
// of its recorded input agree frame for frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/SceneManager.h"
#include "engine/input/InputScript.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/GameStateHash.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerPickUp.h"
#include "game/weapons/Firearms.h"
#include "support/TestWorld.h"

namespace {

engine::WorldOptions Seeded(std::uint64_t seed) {
    engine::WorldOptions options = test::Options();
    options.seed = seed;
    return options;
}

// The arena with a rifle in the player's hands, unless the shipped player already holds one.
void LoadArmed(engine::World& world, const std::string& scene) {
    ASSERT_TRUE(world.Scenes().LoadSceneNow(scene));
    engine::GameObject* player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    if (player->GetComponentInChildren<game::Firearm>()) return;
    engine::Transform* hand = player->GetTransform().Find("Arms/PrimaryWeapon");
    ASSERT_NE(hand, nullptr);
    auto rifle = world.Instantiate("AutomaticRifle", engine::Vec3(0.0f), engine::math::kIdentity);
    ASSERT_TRUE(rifle);
    rifle->GetTransform().SetParent(hand, false);
}

// Frames of the bot playing (recording when asked), one state hash after each.
std::vector<std::uint64_t> PlayBot(engine::World& world, game::AutoPlayer& bot, int frames,
                                   engine::InputRecorder* recorder = nullptr) {
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < frames; ++i) {
        bot.Drive(world, recorder);
        world.Frame(1.0 / 60.0);
        hashes.push_back(game::GameStateHash(world));
    }
    return hashes;
}

std::vector<std::uint64_t> Replay(engine::World& world, const engine::InputScript& script, int frames) {
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < frames; ++i) {
        script.ApplyNext(world);
        world.Frame(1.0 / 60.0);
        hashes.push_back(game::GameStateHash(world));
    }
    return hashes;
}

std::ptrdiff_t FirstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
    return a.size() == b.size() ? -1 : static_cast<std::ptrdiff_t>(std::min(a.size(), b.size()));
}

}  // namespace

TEST(Autoplay, BotInMap2KillsEnemiesAndItsTallyAgreesWithTheManager) {
    test::HeadlessWorld world(Seeded(3));
    LoadArmed(world, "Map2");
    game::AutoPlayer bot(3);
    bot.restartAfterDeath = false;  // one manager, so its totals cover the whole run
    PlayBot(world, bot, 2 * 60 * 60);

    const game::GameManager* manager = game::GameManager::instance.Get();
    ASSERT_NE(manager, nullptr);
    const game::AutoPlayReport& report = bot.Report();
    int killed = 0;
    for (int kind = 0; kind < game::GameManager::kKinds; ++kind) {
        SCOPED_TRACE(game::GameManager::KindName(kind));
        EXPECT_EQ(report.spawned[kind], manager->registeredTotal[kind]);
        EXPECT_EQ(report.killed[kind], manager->killedTotal[kind]);
        killed += report.killed[kind];
    }
    EXPECT_GT(killed, 0);
    EXPECT_GT(report.shots, 0);
    EXPECT_GT(report.hits, 0);
    EXPECT_LE(report.hits, report.shots);
    EXPECT_EQ(report.levelReached, manager->Level);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
    for (const auto& entry : world.Log().Entries())
        if (entry.level == engine::LogLevel::Error) ADD_FAILURE() << entry.text;
}

// The first pass shows a pick-up when the manager's gun level is already reached: the bot runs
// for it, takes it, fights with it, and gives the handgun its turn.
TEST(Autoplay, BotTakesAShownWeaponAndReportsTheShotsOfEach) {
    test::HeadlessWorld world(Seeded(5));
    LoadArmed(world, "Map2");
    game::AutoPlayer bot(5);
    bot.restartAfterDeath = false;
    PlayBot(world, bot, 1);  // the manager starts
    game::GameManager& manager = *game::GameManager::instance;
    manager.GunLevel = manager.Level;
    PlayBot(world, bot, 45 * 60);

    const game::AutoPlayReport& report = bot.Report();
    EXPECT_EQ(report.pickUpsTaken, 1);
    EXPECT_GE(report.pickUpRuns, 1);
    // The one shown is the one that started (the registry may have been emptied at a level-up).
    const game::PlayerPickUp* started = nullptr;
    for (const auto& p : manager.Weapons)
        if (const auto* pickUp = p->GetComponent<game::PlayerPickUp>(); pickUp && pickUp->HasStarted()) {
            EXPECT_EQ(started, nullptr) << "one pick-up shown";
            started = pickUp;
        }
    ASSERT_NE(started, nullptr);
    const game::PlayerPickUp& shown = *started;
    EXPECT_FALSE(shown.GetGameObject().ActiveSelf());
    const int id = shown.GetGameObject().GetComponent<game::ItemID>()->itemID;
    const game::ItemData& record = shown.database->weapons.at(static_cast<std::size_t>(id));
    EXPECT_TRUE(record.weaponObject->ActiveInHierarchy()) << "the bot holds what it took";
    const std::string taken = record.weaponObject->GetComponent<game::Firearm>()->weaponName;
    EXPECT_GT(report.shotsByWeapon.count(taken) ? report.shotsByWeapon.at(taken) : 0, 0) << taken;
    EXPECT_GT(report.shotsByWeapon.count("HANDGUN") ? report.shotsByWeapon.at("HANDGUN") : 0, 0);
    int shots = 0;
    for (const auto& [weapon, n] : report.shotsByWeapon) shots += n;
    EXPECT_EQ(shots, report.shots);
    const std::string text = bot.FormatReport();
    EXPECT_NE(text.find("weapon pick-ups: " + std::to_string(report.pickUpRuns) + " run for, 1 taken"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(taken), std::string::npos) << text;
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

// The replay runs without the bot, so this also holds the bot to its own random source: one draw
// from the World's would shift the game's draws from the first frame on.
TEST(Autoplay, RecordedInputReplaysToTheSameHashEveryFrame) {
    constexpr int kFrames = 40 * 60;
    engine::InputRecorder recorder;
    std::vector<std::uint64_t> played;
    {
        test::HeadlessWorld world(Seeded(11));
        LoadArmed(world, "Map2");
        game::AutoPlayer bot(11);
        played = PlayBot(world, bot, kFrames, &recorder);
        ASSERT_GT(bot.Report().shots, 0);  // the recording holds a fight, not an idle player
    }
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(engine::InputScript::Parse(recorder.Text(), "recorded", script, error)) << error;
    ASSERT_FALSE(script.Events().empty());

    {
        test::HeadlessWorld world(Seeded(11));
        LoadArmed(world, "Map2");
        EXPECT_EQ(FirstDifference(played, Replay(world, script, kFrames)), -1);
    }
    // The hash sees the random source and the input: another seed, or one look event taken out
    // of the script, parts the runs.
    {
        test::HeadlessWorld world(Seeded(12));
        LoadArmed(world, "Map2");
        EXPECT_NE(FirstDifference(played, Replay(world, script, kFrames)), -1);
    }
    {
        std::string text = recorder.Text();
        const std::size_t look = text.find("vaxis Mouse X");
        ASSERT_NE(look, std::string::npos);
        const std::size_t lineStart = text.rfind('\n', look) + 1;
        text.erase(lineStart, text.find('\n', look) + 1 - lineStart);
        engine::InputScript cut;
        ASSERT_TRUE(engine::InputScript::Parse(text, "cut", cut, error)) << error;
        test::HeadlessWorld world(Seeded(11));
        LoadArmed(world, "Map2");
        EXPECT_NE(FirstDifference(played, Replay(world, cut, kFrames)), -1);
    }
}
