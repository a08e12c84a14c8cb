#pragma once
// Records samples as a 16-bit PCM RIFF/WAVE file: a capture of the mix, to listen to and to
// measure. Kept in memory and written whole (engine/data/AtomicFile.h), so a file is never seen
// half-written; AudioClip::FromWav reads it back.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

class WaveWriter {
public:
    WaveWriter(int sampleRate, int channels);

    // Samples interleaved by channel; each is clamped into [-1, 1] and rounded to 16 bits.
    void Append(std::span<const float> samples);
    std::size_t FrameCount() const { return samples.size() / static_cast<std::size_t>(channels); }
    std::span<const std::int16_t> Samples() const { return samples; }

    // The whole file: header and data.
    std::string Bytes() const;
    // False with `error` naming the path when it cannot be written.
    bool Save(const std::string& path, std::string& error) const;

private:
    int sampleRate;
    int channels;
    std::vector<std::int16_t> samples;
};

}  // namespace engine
