// The arena's mix as the player hears it: 30 s of the golden replay in Map2, rendered through the
// device's mixer into the wave writer and read back from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GoldenHash.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioClip.h"
#include "engine/input/InputScript.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 30.0;

double Db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }
// A window below -90 dBFS is silence: the mix before the soundtrack was silent half the time, and
// a median taken over silence would say nothing of the sounds.
constexpr double kSounding = 1e-9;  // mean square

struct Capture {
    std::vector<float> samples;           // interleaved stereo, as read back from the file
    std::vector<std::uint64_t> gunshots;  // output frames at which a player's gunshot starts
};

// Plays the golden replay's first 30 s in its arena with the mix going to a wave file, then reads
// that file back.
Capture CaptureArena() {
    engine::WorldOptions options = test::Options();
    options.seed = std::stoull(golden::kSeed);
    test::HeadlessWorld world(options);
    engine::Mixer::Settings settings;  // as the device has them
    settings.sampleRate = kRate;
    engine::AudioCapture capture(world, settings);
    capture.Mix().KeepStarts(true);
    engine::InputScript script;
    std::string error;
    EXPECT_TRUE(engine::InputScript::Load((std::filesystem::path(HORDE_TEST_FIXTURES) / golden::kInput).string(),
                                          script, error))
        << error;
    EXPECT_TRUE(world.Scenes().LoadSceneNow(golden::kScene));
    const auto frames = static_cast<int>(kSeconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
        script.ApplyNext(world);
        world.Frame(1.0 / 60.0);
    }
    test::TempDir dir("mix");
    const std::string path = (dir / "arena.wav").string();
    EXPECT_TRUE(capture.Save(path, error)) << error;
    const std::string bytes = test::ReadFile(path);
    const auto clip = engine::AudioClip::FromWav(
        "capture", {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path, error);
    Capture out;
    if (!clip) {
        ADD_FAILURE() << error;
        return out;
    }
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), kRate);
    out.samples.assign(clip->Samples().begin(), clip->Samples().end());
    for (const engine::Mixer::Start& start : capture.Mix().TakeStarts())
        if (start.clip.size() > 5 && start.clip.ends_with("Shoot")) out.gunshots.push_back(start.frame);
    return out;
}

struct Figures {
    double peak = 0.0;          // dBFS
    long clipped = 0;           // samples at full scale
    double rms = 0.0;           // dBFS over the whole
    double quietestWindow = 0;  // dBFS, the quietest 2 s
    double median = 0.0;        // dBFS, the median RMS of the 50 ms windows in which anything sounds
    double gunshot = 0.0;       // dBFS, the median of the gunshots' peaks
    int gunshots = 0;
};

Figures Measure(const Capture& capture) {
    Figures f;
    const std::vector<float>& s = capture.samples;
    const std::size_t frames = s.size() / 2;
    double peak = 0.0;
    std::vector<double> prefix(frames + 1, 0.0);  // sums of squares by frame
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = s[2 * i], r = s[2 * i + 1];
        peak = std::max({peak, std::abs(l), std::abs(r)});
        if (std::abs(l) >= 32767.0 / 32768.0) ++f.clipped;
        if (std::abs(r) >= 32767.0 / 32768.0) ++f.clipped;
        prefix[i + 1] = prefix[i] + (l * l + r * r) / 2.0;
    }
    f.peak = Db(peak);
    f.rms = Db(std::sqrt(prefix[frames] / static_cast<double>(std::max<std::size_t>(frames, 1))));
    const std::size_t window = 2 * kRate;
    double quietest = 1e9;
    for (std::size_t at = 0; at + window <= frames; ++at)
        quietest = std::min(quietest, (prefix[at + window] - prefix[at]) / static_cast<double>(window));
    f.quietestWindow = Db(std::sqrt(quietest));
    const std::size_t shortWindow = kRate / 20;
    std::vector<double> levels;
    for (std::size_t at = 0; at + shortWindow <= frames; at += shortWindow) {
        const double level = (prefix[at + shortWindow] - prefix[at]) / static_cast<double>(shortWindow);
        if (level > kSounding) levels.push_back(level);
    }
    if (levels.empty()) return f;
    std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
    f.median = Db(std::sqrt(levels[levels.size() / 2]));
    std::vector<double> shots;
    for (std::uint64_t start : capture.gunshots) {
        double loudest = 0.0;
        for (std::size_t i = start; i < std::min<std::size_t>(frames, start + kRate / 10); ++i)
            loudest = std::max({loudest, std::abs(double{s[2 * i]}), std::abs(double{s[2 * i + 1]})});
        shots.push_back(loudest);
    }
    f.gunshots = static_cast<int>(shots.size());
    if (!shots.empty()) {
        std::nth_element(shots.begin(), shots.begin() + static_cast<long>(shots.size() / 2), shots.end());
        f.gunshot = Db(shots[shots.size() / 2]);
    }
    return f;
}

// What the gunshots measured before the soundtrack and the rebalance, on the same 30 s: the mix
// of 803f25d rendered through this mixer at unity gain and limited at full scale, as OpenAL
// Soft's output was. Gunshots' median peak -0.06 dBFS, the sounding windows' median -22.38 dBFS.
constexpr double kGunshotOverMedianBefore = 22.3;  // dB

TEST(SoundMix, ArenaPlayNeverClipsNeverFallsSilentAndGunshotsSitLowerInTheMix) {
    const Figures f = Measure(CaptureArena());
    std::printf(
        "arena mix: peak %.2f dBFS, RMS %.2f dBFS, quietest 2 s %.2f dBFS, median %.2f dBFS, gunshots "
        "%.2f dBFS (%.2f dB over the median, %.2f dB under before) over %d shots\n",
        f.peak, f.rms, f.quietestWindow, f.median, f.gunshot, f.gunshot - f.median,
        kGunshotOverMedianBefore - (f.gunshot - f.median), f.gunshots);
    EXPECT_EQ(f.clipped, 0);
    EXPECT_LT(f.peak, -1.0) << "nothing reaches full scale";
    // A game's mix under speech loudness: loud enough over a phone's speaker, room for the peaks.
    EXPECT_GT(f.rms, -26.0);
    EXPECT_LT(f.rms, -18.0);
    EXPECT_GT(f.quietestWindow, -50.0) << "no stretch of play is silent";
    ASSERT_GE(f.gunshots, 20) << "the replay fires all through";
    const double under = kGunshotOverMedianBefore - (f.gunshot - f.median);
    EXPECT_GE(under, 3.0);
    EXPECT_LE(under, 6.0);
}

}  // namespace
