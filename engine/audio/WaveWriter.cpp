/*
 * Collects 16-bit samples through Append and lays out the complete file on demand: Save writes
 * what Bytes builds from everything appended so far. Neither clears the samples, so a later Save
 * holds the earlier ones too.
 */
#include "engine/audio/WaveWriter.h"

#include <algorithm>
#include <cmath>

#include "engine/data/AtomicFile.h"

namespace engine {
namespace {

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, and Put16 puts its low byte first, giving the little-endian order WAVE needs on
// any host.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// At least one channel keeps FrameCount from dividing by zero.
WaveWriter::WaveWriter(int rate, int channelCount)
    : sampleRate(std::max(rate, 1)), channels(std::clamp(channelCount, 1, 2)) {}

void WaveWriter::Append(std::span<const float> add) {
    samples.reserve(samples.size() + add.size());
    for (float s : add) {
        const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        samples.push_back(static_cast<std::int16_t>(std::lround(clamped * 32767.0f)));
    }
}

std::string WaveWriter::Bytes() const {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
    std::string out;
    out.reserve(44 + dataSize);
    out += "RIFF";
    // Counts all but the first 8 of the 44 header bytes: 100 stereo frames give 400 bytes of data
    // and 436 here.
    Put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<std::uint32_t>(channels));
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    out += "data";
    Put32(out, dataSize);
    for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

bool WaveWriter::Save(const std::string& path, std::string& error) const {
    return WriteFileAtomically(path, Bytes(), error);
}

}  // namespace engine
