// The soundtrack: which beds play where, the boss layer, the buses they go through, and the loops
// themselves (seamless, made once, the arena's two in step). Surfaces told apart by their sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "game/flow/GameManager.h"
#include "game/sounds/Music.h"
#include "game/sounds/Soundtrack.h"
#include "game/weapons/SurfaceSounds.h"
#include "support/TestWorld.h"

namespace {

using game::Soundtrack;
using Mood = Soundtrack::Mood;

// A World with a second soundtrack beside the one the game installs, to read: both play the same.
struct Scored {
    test::HeadlessWorld world;
    Soundtrack track{world};
    Scored() { world.AddSubsystem(track); }
    ~Scored() { world.RemoveSubsystem(track); }
    void Step(float seconds) { world.Step(static_cast<int>(seconds * 60.0f)); }
    std::size_t Plays(const char* clip) {
        return world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::Play, clip);
    }
};

TEST(Soundtrack, MenuThemeInTheMenuGrooveAndAmbienceInAnArenaAndTheBossLayerWhileABossLives) {
    Scored s;
    ASSERT_TRUE(s.world.Scenes().LoadSceneNow("Menu"));
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_EQ(s.track.CurrentMood(), Mood::Menu);
    EXPECT_FLOAT_EQ(s.track.MenuShare(), 1.0f);
    EXPECT_EQ(s.track.GrooveShare(), 0.0f);

    ASSERT_TRUE(s.world.Scenes().LoadSceneNow("Map1"));
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_EQ(s.track.CurrentMood(), Mood::Arena);
    EXPECT_EQ(s.track.MenuShare(), 0.0f) << "the menu's theme faded out";
    EXPECT_FLOAT_EQ(s.track.GrooveShare(), 1.0f);
    EXPECT_FLOAT_EQ(s.track.AmbienceShare(), 1.0f);
    EXPECT_EQ(s.track.BossShare(), 0.0f);
    // Two soundtracks (the installed one and ours), each starting the groove and its layer once.
    EXPECT_EQ(s.Plays("ArenaGroove"), 2u);
    EXPECT_EQ(s.Plays("ArenaBossLayer"), 2u) << "started with the groove, silent, to keep its beat";

    game::GameManager& manager = *game::GameManager::instance.Get();
    manager.registeredTotal[game::GameManager::kDevil] = 1;
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_TRUE(s.track.BossLayerUp());
    EXPECT_FLOAT_EQ(s.track.BossShare(), 1.0f);
    manager.killedTotal[game::GameManager::kDevil] = 1;
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_EQ(s.track.BossShare(), 0.0f) << "the boss is dead";
    EXPECT_EQ(s.Plays("ArenaBossLayer"), 2u) << "it only went quiet";

    manager.gameOver = true;
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_FLOAT_EQ(s.track.GrooveShare(), Soundtrack::kGameOverShare);
    EXPECT_FLOAT_EQ(s.track.AmbienceShare(), 1.0f);

    // Paused, the manager gone as Quit leaves it, another scene: the beds fade on real time.
    s.world.Time().timeScale = 0.0f;
    s.world.Destroy(manager.GetGameObject());
    ASSERT_TRUE(s.world.Scenes().LoadSceneNow("Showcase"));
    s.Step(Soundtrack::kFadeSeconds + 0.1f);
    EXPECT_EQ(s.track.CurrentMood(), Mood::Quiet);
    EXPECT_EQ(s.track.GrooveShare(), 0.0f);
    EXPECT_EQ(s.track.AmbienceShare(), 0.0f);
    EXPECT_EQ(s.world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::Stop, "ArenaGroove"), 2u);
    EXPECT_EQ(s.world.Audio().EventLog()->Count(engine::NullAudioOutput::Kind::Stop, "ArenaBossLayer"), 2u);
}

// The music goes through the music bus and the ambience through the effects bus: the player's
// music volume at 0 leaves the arena's wind, the effects volume at 0 leaves its music.
TEST(Soundtrack, MusicPlaysOnTheMusicBusAndTheAmbienceOnTheEffectsBus) {
    struct Case {
        const char* scene;
        engine::BusVolumes volumes;
        bool heard;
    };
    const Case cases[] = {
        {"Menu", {1.0f, 1.0f, 0.0f}, false}, {"Menu", {1.0f, 0.0f, 1.0f}, true},  {"Map2", {1.0f, 1.0f, 0.0f}, true},
        {"Map2", {1.0f, 0.0f, 1.0f}, true},  {"Map2", {1.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " effects " << c.volumes.effects << " music " << c.volumes.music);
        test::HeadlessWorld world;
        engine::AudioCapture capture(world);
        ASSERT_TRUE(world.Scenes().LoadSceneNow(c.scene));
        world.Audio().SetBusVolumes(c.volumes);
        world.Step(180);
        // The last second: past the fade-in, before anything in the arena has woken.
        const auto samples = capture.Wave().Samples().last(2 * 44100);
        double sum = 0.0;
        for (std::int16_t v : samples) sum += static_cast<double>(v) * v;
        const double rms = std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
        if (c.heard) EXPECT_GT(rms, 0.003);  // -50 dBFS
        else EXPECT_LT(rms, 1e-4);
    }
}

TEST(Soundtrack, LoopsAreMadeOnceRunIntoTheirStartsAndTheArenasTwoKeepTime) {
    using namespace game::sounds;
    // As the window does: a thread starts on them while this one asks for them at once.
    PrepareLoops();
    PrepareLoops();
    for (const Loop* loop : {&MenuTheme(), &ArenaGroove(), &ArenaBossLayer(), &ArenaAmbience()}) {
        const engine::AudioClip& clip = **loop;
        SCOPED_TRACE(clip.Name());
        EXPECT_EQ(clip.Channels(), 2);
        EXPECT_GT(clip.Length(), 15.0f);
        const auto s = clip.Samples();
        float peak = 0.0f;
        std::vector<float> steps;
        for (std::size_t i = 2; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(s[i]));
            steps.push_back(std::abs(s[i] - s[i - 2]));
        }
        EXPECT_NEAR(peak, 0.9f, 1e-3f);
        // Round the seam no step stands out: it is as smooth as all but the loop's sharpest
        // moments (a drum's first instant).
        const auto sharp = steps.begin() + static_cast<long>(steps.size() * 999 / 1000);
        std::nth_element(steps.begin(), sharp, steps.end());
        const float seam = std::max(std::abs(s[0] - s[s.size() - 2]), std::abs(s[1] - s[s.size() - 1]));
        EXPECT_LE(seam, *sharp);
    }
    EXPECT_EQ(ArenaGroove().get(), ArenaGroove().get()) << "made once per process";
    EXPECT_EQ(ArenaGroove()->FrameCount(), ArenaBossLayer()->FrameCount());
}

TEST(SurfaceSounds, EachKindOfSurfaceHasItsOwnSound) {
    test::HeadlessWorld world;
    auto tagged = [&](const char* name, const char* tag) -> engine::GameObject& {
        engine::GameObject& o = world.CreateObject(name);
        o.SetTag(tag);
        return o;
    };
    engine::GameObject& zombie = tagged("Zombie", "Target");
    engine::GameObject& claw = world.CreateObject("Claw", &tagged("Hand", "Weapon"));
    claw.GetTransform().Parent()->SetParent(&zombie.GetTransform());
    struct Case {
        const engine::GameObject* struck;
        game::Surface surface;
    };
    const Case cases[] = {
        {&zombie, game::Surface::Flesh},
        {&claw, game::Surface::Flesh},  // a creature's weapon is part of the creature
        {&tagged("Wolf", "Wolf"), game::Surface::Flesh},
        {&tagged("Helicopter", "Helicopter"), game::Surface::Metal},
        {&tagged("Barrel", "ExplosiveBarrel"), game::Surface::Metal},
        {&world.CreateObject("Turret(Clone)"), game::Surface::Metal},
        {&world.CreateObject("Ground"), game::Surface::Ground},
        {&world.CreateObject("CrateA"), game::Surface::Wood},
        {&world.CreateObject("North", &world.CreateObject("Walls")), game::Surface::Stone},
        {&world.CreateObject("RockB"), game::Surface::Stone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.struck->Name());
        EXPECT_EQ(game::SurfaceOf(*c.struck), c.surface);
        const auto clip = world.Assets().Find<engine::AudioClip>(game::SurfaceSound(c.surface));
        ASSERT_TRUE(clip) << "the game makes the sound";
    }
    // The sound is the World's own voice at the point, not an object of the scene.
    const std::size_t objects = world.ObjectCount();
    game::PlaySurfaceHit(world, zombie, {1.0f, 0.0f, 2.0f});
    EXPECT_EQ(world.Audio().PointSoundsPlaying(), 1u);
    EXPECT_EQ(world.ObjectCount(), objects);
}

}  // namespace
