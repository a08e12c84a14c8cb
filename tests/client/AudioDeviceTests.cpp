// The device path of the sound output, with OpenAL Soft's wave writer standing in for a sound
// card: a clip played through it reaches the written mix. Needs no display.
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

TEST(AudioDevice, ClipPlayedThroughOpenAlReachesTheWrittenMix) {
    const std::filesystem::path dir = std::filesystem::path(HORDE_TEST_OUTPUT) / "wave-device";
    std::filesystem::create_directories(dir);
    const std::string wave = (dir / "mix.wav").string(), conf = (dir / "alsoft.conf").string();
    std::filesystem::remove(wave);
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
        // The writer mixes in real time.
        for (int i = 0; i < 100 && device->IsPlaying(voice); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // closing the device finishes the file
    const std::vector<std::int16_t> samples = WaveSamples(wave);
    ASSERT_GT(samples.size(), 44100u / 4) << wave << " holds less than a quarter second of stereo";
    double sum = 0.0;
    int peak = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s, peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    EXPECT_GT(peak, 3000) << "the tone reaches the mix";
    EXPECT_GT(rms, 300.0);
}

}  // namespace
