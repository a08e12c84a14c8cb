// The device path of the sound output, with OpenAL Soft's wave writer standing in for a sound
// card: a clip played through it reaches the written mix, and a pile of loud ones comes out
// limited, under -1 dBFS and unclipped. Needs no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "client/OpenAlOutput.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "support/TempDir.h"

namespace {

// The 16-bit samples of a RIFF/WAVE file's data chunk; empty when it has none.
std::vector<std::int16_t> WaveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::size_t body = at + 8;
        // A writer stopped before it could finish the header leaves the size open: take the rest.
        const std::size_t length = std::min<std::size_t>(size, bytes.size() - body);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            std::vector<std::int16_t> samples(length / 2);
            std::memcpy(samples.data(), bytes.data() + body, samples.size() * 2);
            return samples;
        }
        at = body + length + (length & 1);
    }
    return {};
}

TEST(AudioDevice, ClipPlayedThroughOpenAlReachesTheWrittenMixUnderTheCeiling) {
    const test::TempDir dir("wave-device");
    const std::string wave = (dir / "mix.wav").string(), conf = (dir / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                        << "[wave]\nfile = " << wave << "\n";
    // Read when the library opens its first device, which no earlier code in this program does.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    {
        std::string error;
        auto device = client::OpenAlOutput::Open([] { return 1.0f; }, error);
        ASSERT_TRUE(device) << error;
        const auto clip = engine::AudioClip::FromSamples(
            "Tone", engine::synth::Tone(engine::synth::Wave::Sine, 440.0f, 0.4f, 0.8f), engine::synth::kSampleRate, 1);
        engine::VoiceParams params;
        const engine::VoiceId voice = device->Play(*clip, params);
        ASSERT_TRUE(voice);
        // The writer mixes in real time; the game ends a voice when its length has passed, here the test does.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        device->End(voice);
        // Eight full-scale voices at once: four times full scale before the limiter.
        const auto loud = engine::AudioClip::FromSamples(
            "Loud", engine::synth::Tone(engine::synth::Wave::Square, 220.0f, 0.3f, 1.0f), engine::synth::kSampleRate,
            1);
        std::vector<engine::VoiceId> voices;
        for (int i = 0; i < 8; ++i) voices.push_back(device->Play(*loud, params));
        ASSERT_TRUE(voices.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (engine::VoiceId v : voices) device->End(v);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // closing the device finishes the file
    const std::vector<std::int16_t> samples = WaveSamples(wave);
    ASSERT_GT(samples.size(), 44100u / 4) << wave << " holds less than a quarter second of stereo";
    double sum = 0.0;
    int peak = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s, peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    EXPECT_GT(rms, 300.0) << "the tone reaches the mix";
    EXPECT_GT(peak, 20000) << "the loud voices reach the mix";
    EXPECT_LT(peak, 29204) << "the master limiter keeps the mix under -1 dBFS";
}

}  // namespace
