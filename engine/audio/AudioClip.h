#pragma once
// A sound as decoded samples: synthesized in code or loaded from a WAV file; immutable once made.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Always held by a shared pointer (the only way to make one), so a mixer can keep a clip it plays.
class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    // Samples interleaved by channel, in [-1, 1]. Throws std::invalid_argument for a rate <= 0,
    // channels other than 1 or 2, a sample count that is not a whole number of frames, or a
    // sample that is not finite: these are code faults, not data.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, std::vector<float> samples, int sampleRate,
                                                        int channels);
    // Decodes a RIFF/WAVE file (16-bit PCM or 32-bit float, mono or stereo). Returns null and sets
    // `error`, naming `path`, for anything else or for a header that does not add up.
    static std::shared_ptr<const AudioClip> FromWav(std::string name, std::span<const std::uint8_t> bytes,
                                                    const std::string& path, std::string& error);

    const std::string& Name() const { return name; }
    float Length() const { return length; }  // seconds at pitch 1
    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    std::size_t FrameCount() const { return samples.size() / static_cast<std::size_t>(channels); }
    std::span<const float> Samples() const { return samples; }

private:
    AudioClip() = default;
    std::string name;
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 1;
    float length = 0.0f;
};

}  // namespace engine
