// The software mix behind the device and the captures: the master limiter, the voices' pitch,
// place and fades, the wave writer, and the AudioSystem's own voices (beds and point sounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/audio/WaveWriter.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

using engine::AudioClip;
using engine::Mixer;
using engine::VoiceParams;
using Kind = engine::NullAudioOutput::Kind;

// Plays clips of known level, renders them into memory at 8000 frames a second and compares the
// samples with levels worked out by hand. A mixer keeps its place between renders, so the order of
// Play, Render and Stop is part of what is tested. The AudioSystem tests step a headless world and
// read its event log instead, until the last one swaps in a Mixer and listens to it. Buffers are
// interleaved stereo: index 2 * n is frame n's left sample.
constexpr int kRate = 8000;

// The clip is mono and its length is cut down to whole samples: 0.5 s at 8000 gives 4000, all
// equal to value.
std::shared_ptr<const AudioClip> Constant(float value, float seconds, int rate = kRate) {
    return AudioClip::FromSamples(
        "Constant", std::vector<float>(static_cast<std::size_t>(seconds * static_cast<float>(rate)), value), rate, 1);
}

// No master gain or limiting to speak of, so levels read straight.
Mixer::Settings PlainSettings(float timeScale = 1.0f) {
    Mixer::Settings s;
    s.sampleRate = kRate;
    s.masterGain = 1.0f;
    // Clips played through these settings stay at or below 1, so a ceiling of 100 leaves the
    // limiter nothing to do.
    s.limiter.ceiling = 100.0f;
    s.limiter.lookAhead = 0.0f;
    s.timeScale = [timeScale] { return timeScale; };
    return s;
}
Mixer Plain(float timeScale = 1.0f) { return Mixer(PlainSettings(timeScale)); }

// Each call carries on where the last one stopped. The buffer holds two floats a frame: 0.1 s is
// 800 frames, 1600 floats.
std::vector<float> Render(Mixer& mixer, float seconds) {
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * kRate));
    mixer.Render(out);
    return out;
}

// The bounds count floats, not frames, and the upper one is cut to the buffer's size, so the
// defaults scan both channels whole. An empty range gives 0.
float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(s[i]));
    return peak;
}

TEST(Limiter, KeepsEveryPeakUnderTheCeilingAndLeavesQuietSoundAlone) {
    engine::Limiter::Settings settings;  // -1.5 dBFS, 5 ms ahead
    engine::Limiter limiter(kRate, 2, settings);
    const int delay = limiter.Latency();
    // 5 ms at 8000 frames a second is 40. The delay is in frames, which is why the comparison
    // below doubles i + delay.
    ASSERT_EQ(delay, 40);
    // Quiet, then a burst at four times full scale, then quiet for a second.
    std::vector<float> in;
    for (int i = 0; i < 2 * kRate; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float level = (t >= 0.5f && t < 0.6f) ? 4.0f : 0.3f;
        // One cycle is 40 frames, so the sine reaches its full height and the burst, from frame
        // 4000 up to 4800, really peaks at 4. The right channel is the left's negative, so both
        // signs meet the ceiling.
        const float v = level * std::sin(2.0f * 3.14159265f * 200.0f * t);
        in.push_back(v);
        in.push_back(-v);
    }
    std::vector<float> out = in;
    limiter.Process(out);
    EXPECT_LE(Peak(out), settings.ceiling + 1e-6f) << "nothing above the ceiling";
    EXPECT_GT(Peak(out), settings.ceiling * 0.95f) << "the burst is held at the ceiling, not far below it";
    // Before the burst comes into view the sound is only late, untouched.
    for (int i = 0; i < kRate * 4 / 10; ++i) ASSERT_FLOAT_EQ(out[2 * (i + delay)], in[2 * i]) << i;
    // A second after it the gain is back.
    EXPECT_GT(limiter.Gain(), 0.99f);
    // Whatever the block size, the same samples come out.
    engine::Limiter again(kRate, 2, settings);
    // Blocks of 37 frames don't line up with the 40-frame delay, and the last is short: 16000
    // frames make 432 blocks and 16 frames over. A limiter that lost its state between calls would
    // differ at the seams.
    std::vector<float> pieces = in;
    for (std::size_t at = 0; at < pieces.size(); at += 2 * 37)
        again.Process(std::span<float>(pieces).subspan(at, std::min<std::size_t>(2 * 37, pieces.size() - at)));
    EXPECT_EQ(pieces, out);
}

TEST(Mixer, VoicesArePlacedPitchedAndSentThroughTheirBus) {
    struct Case {
        const char* what;
        VoiceParams params;
        float timeScale;
        float left, right;  // steady levels
    };
    VoiceParams flat;
    VoiceParams right;
    right.spatialBlend = 1.0f;
    right.position = {3.0f, 0.0f, 0.0f};
    right.minDistance = 3.0f;
    // Keeps the blend and the minimum distance of 3, so 12 away gives 3 / 12, a quarter.
    VoiceParams far = right;
    far.position = {0.0f, 0.0f, 12.0f};  // ahead, four times the distance
    VoiceParams music;
    music.bus = engine::AudioBus::Music;
    const float centre = std::sqrt(0.5f);
    const Case cases[] = {
        {"flat: equal power in the middle", flat, 1.0f, centre, centre},
        {"on the right: all on the right", right, 1.0f, 0.0f, 1.0f},
        {"four times the distance: a quarter as loud", far, 1.0f, centre / 4, centre / 4},
        {"the music bus at half", music, 1.0f, centre / 2, centre / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer mixer = Plain(c.timeScale);
        mixer.SetBusVolumes({1.0f, 1.0f, 0.5f});
        const auto clip = Constant(1.0f, 1.0f);
        ASSERT_TRUE(mixer.Play(*clip, c.params));
        // The 1 s clip outlasts this render, so the last frame shows a steady level, clear of a
        // fade at either end.
        const std::vector<float> out = Render(mixer, 0.1f);
        EXPECT_NEAR(out[out.size() - 2], c.left, 1e-3f);
        EXPECT_NEAR(out[out.size() - 1], c.right, 1e-3f);
    }
}

TEST(Mixer, PitchAndTimeScaleSetTheLengthAndAFrozenMixHoldsAllButRealTime) {
    struct Case {
        const char* what;
        float pitch, timeScale;
        bool realTime, frozen;
        float heard;  // seconds the half-second clip sounds within a second
    };
    // The time heard is 0.5 / (pitch * timeScale), leaving the time scale out for a real-time
    // voice: at pitch 2 it is 0.5 / 2 = 0.25. A frozen mix gives 0 unless the voice is real-time.
    const Case cases[] = {
        {"pitch 1", 1.0f, 1.0f, false, false, 0.5f},
        {"pitch 2: half as long", 2.0f, 1.0f, false, false, 0.25f},
        {"slow motion: twice as long", 1.0f, 0.5f, false, false, 1.0f},
        {"slow motion leaves a real-time voice alone", 1.0f, 0.5f, true, false, 0.5f},
        {"frozen: held", 1.0f, 1.0f, false, true, 0.0f},
        {"frozen: a real-time voice plays on", 1.0f, 1.0f, true, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer mixer = Plain(c.timeScale);
        mixer.SetFrozen(c.frozen);
        VoiceParams p;
        p.pitch = c.pitch;
        p.realTime = c.realTime;
        const auto clip = Constant(1.0f, 0.5f);
        ASSERT_TRUE(mixer.Play(*clip, p));
        const std::vector<float> out = Render(mixer, 1.0f);
        std::size_t sounding = 0;
        // Counts left samples only. The steady level is about 0.707, so 0.1 tells sound from
        // silence, and the slack of 0.002 s is 16 frames.
        for (std::size_t i = 0; i < out.size(); i += 2) sounding += out[i] > 0.1f;
        EXPECT_NEAR(static_cast<float>(sounding) / kRate, c.heard, 0.002f);
    }
}

TEST(Mixer, ACutVoiceFadesOutWithoutAClickAndItsSlotIsFreeAtOnce) {
    Mixer mixer = Plain();
    const auto clip = Constant(1.0f, 2.0f);
    const engine::VoiceId voice = mixer.Play(*clip, {});
    Render(mixer, 0.1f);
    mixer.Stop(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    const std::vector<float> out = Render(mixer, 0.1f);
    float step = 0.0f;
    // Compares left with left, two floats apart. A fall from 0.707 to nothing in steps under 0.05
    // takes at least 15 frames.
    for (std::size_t i = 2; i < out.size(); i += 2) step = std::max(step, std::abs(out[i] - out[i - 2]));
    EXPECT_LT(step, 0.05f) << "no sample jumps: the cut glides down";
    EXPECT_LT(std::abs(out.back()), 1e-4f);
    EXPECT_EQ(mixer.VoicesSounding(), 0);
    // Let go in game time instead: the rest of a looped pass plays out, then it is done.
    engine::VoiceParams looped;
    looped.loop = true;
    const auto shortClip = Constant(1.0f, 0.25f);
    const engine::VoiceId loop = mixer.Play(*shortClip, looped);
    Render(mixer, 0.1f);
    // 0.1 s of the 0.25 s pass has played, so 0.15 s remains: frame 800 of the tail, at index
    // 1600, still sounds, and the voice is gone well before 0.5 s.
    mixer.End(loop);
    const std::vector<float> tail = Render(mixer, 0.5f);
    EXPECT_GT(tail[2 * kRate / 10], 0.5f) << "still sounding 0.1 s after the end, the pass not done";
    EXPECT_EQ(tail.back(), 0.0f);
    EXPECT_EQ(mixer.VoicesSounding(), 0);
}

TEST(Mixer, ShippedMixNeverClipsHoweverManyVoicesPlay) {
    Mixer::Settings settings;
    settings.sampleRate = kRate;
    Mixer mixer(settings);
    const auto shot = engine::synth::ToClip("Shot", engine::synth::NoiseBurst(0.3f, 9), kRate);
    std::vector<engine::VoiceId> voices;
    // The same clip starts on every voice at once, so the peaks line up and add, which pushes the
    // limiter hard.
    for (std::size_t i = 0; i < Mixer::kMaxVoices; ++i) voices.push_back(mixer.Play(*shot, {}));
    EXPECT_TRUE(voices.back());
    EXPECT_FALSE(mixer.Play(*shot, {})) << "every voice is held: the next play gets none";
    const std::vector<float> out = Render(mixer, 0.5f);
    EXPECT_LE(Peak(out), settings.limiter.ceiling + 1e-6f);
    EXPECT_GT(Peak(out), 0.5f);
}

TEST(WaveWriter, WritesAFileTheClipLoaderReadsBack) {
    engine::WaveWriter writer(22050, 2);
    // Two stereo frames, (0, 0.5) and (-1.5, 1), so sample 1 is the first right and sample 2 the
    // second left.
    writer.Append(std::vector<float>{0.0f, 0.5f, -1.5f, 1.0f});
    const test::TempDir dir("wave");
    std::string error;
    const std::string path = (dir / "out.wav").string();
    ASSERT_TRUE(writer.Save(path, error)) << error;
    const std::string bytes = test::ReadFile(path);
    const auto clip = AudioClip::FromWav("out", {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                         path, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 22050);
    ASSERT_EQ(clip->FrameCount(), 2u);
    EXPECT_NEAR(clip->Samples()[1], 0.5f, 1e-4f);
    EXPECT_NEAR(clip->Samples()[2], -1.0f, 1e-4f) << "clamped into range";
    EXPECT_FALSE(writer.Save((dir / "missing" / "out.wav").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(AudioSystem, LoopsRunThroughPausesAndPointSoundsEndInGameTime) {
    test::HeadlessWorld world;
    engine::AudioSystem& audio = world.Audio();
    // Both clips are called Constant, so the event counts below cover the bed and the hit
    // together.
    const auto bed = Constant(0.1f, 1.0f);
    const auto hit = Constant(0.1f, 0.5f);
    const auto loop = audio.PlayLoop(bed, engine::AudioBus::Music, 0.5f);
    ASSERT_TRUE(loop);
    audio.PlayAt(hit, {1.0f, 0.0f, 0.0f}, 0.8f);
    world.Time().timeScale = 0.0f;  // paused
    world.Step(60);
    EXPECT_EQ(audio.PointSoundsPlaying(), 1u) << "a point sound waits out a pause";
    world.Time().timeScale = 1.0f;
    // 30 steps make the half second; the 31st leaves room for the end to be noticed.
    world.Step(31);
    EXPECT_EQ(audio.PointSoundsPlaying(), 0u) << "half a second of game time";
    EXPECT_EQ(audio.EventLog()->Count(Kind::End, "Constant"), 1u);
    EXPECT_TRUE(audio.IsLooping(loop));
    audio.StopLoop(loop);
    EXPECT_FALSE(audio.IsLooping(loop));
    EXPECT_EQ(audio.EventLog()->Count(Kind::Stop, "Constant"), 1u);
    // A seventeenth point sound cuts the oldest.
    for (std::size_t i = 0; i <= engine::AudioSystem::kMaxPointSounds; ++i) audio.PlayAt(hit, {}, 1.0f);
    EXPECT_EQ(audio.PointSoundsPlaying(), engine::AudioSystem::kMaxPointSounds);
    // One stop from StopLoop and one from the cut. No step has run since these sounds began, so
    // none ended by itself.
    EXPECT_EQ(audio.EventLog()->Count(Kind::Stop, "Constant"), 2u);
}

TEST(AudioSystem, ASwappedOutputTakesOverTheLoopsWhereTheyAre) {
    test::HeadlessWorld world;
    engine::AudioSystem& audio = world.Audio();
    // A rising ramp over two seconds: its level says where in the clip the mix is.
    std::vector<float> ramp(2 * kRate);
    // Sample i is i / 16000, so a level of 0.25 means frame 4000, 0.5 s in.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / static_cast<float>(ramp.size());
    const auto loop = audio.PlayLoop(AudioClip::FromSamples("Ramp", ramp, kRate, 1), engine::AudioBus::Music, 1.0f);
    world.Step(30);
    auto mixer = std::make_unique<Mixer>(PlainSettings());
    // Taken before the move, which empties the pointer but leaves the mixer at the same address.
    Mixer& mix = *mixer;
    audio.SetOutput(std::move(mixer));
    EXPECT_TRUE(audio.IsLooping(loop));
    EXPECT_EQ(mix.VoicesSounding(), 1);
    const std::vector<float> out = Render(mix, 0.01f);
    // The expected level is about 0.177. A slack of 0.01 is some 0.014 of the ramp, or 28 ms of
    // the clip.
    EXPECT_NEAR(out[0], 0.25f * std::sqrt(0.5f), 0.01f) << "half a second into the two";
}

}  // namespace
