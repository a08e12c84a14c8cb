/*
 * Builds clips from float samples and decodes WAV bytes into the same form. FromWav walks the
 * chunks until it meets the data, checks the header fields against each other, converts every
 * sample to float and hands the result to FromSamples, which makes the object. The two report
 * trouble differently: FromWav returns null with an error text, while FromSamples throws. The
 * decoder therefore tests everything FromSamples would reject before calling it.
 */
#include "engine/audio/AudioClip.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kMaxSampleRate = 384000;  // above any real file; a larger one is a corrupt header

// Multi-byte values are put together byte by byte, low byte first, so decoding depends neither on
// the host's byte order nor on the alignment of the pointer.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int sampleRate,
                                                        int channels) {
    if (sampleRate <= 0)
        throw std::invalid_argument(fmt::format("audio clip '{}': sample rate {} is not positive", name, sampleRate));
    if (channels != 1 && channels != 2)
        throw std::invalid_argument(fmt::format("audio clip '{}': {} channels (1 or 2 expected)", name, channels));
    // Relies on the channel check above, which rules out a division by zero. An empty vector
    // passes and makes a clip of length 0.
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument(fmt::format(
            "audio clip '{}': {} samples is not a whole number of {}-channel frames", name, samples.size(), channels));
    for (float s : samples)
        if (!std::isfinite(s))
            throw std::invalid_argument(fmt::format("audio clip '{}': a sample is not finite", name));
    // The constructor is private, so std::make_shared could not call it. The pointer is non-const
    // here only while the fields are filled in.
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name = std::move(name);
    clip->samples = std::move(samples);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    // Divided in double and narrowed once at the end: 22050 frames at 44100 Hz give 0.5 seconds.
    clip->length = static_cast<float>(static_cast<double>(clip->FrameCount()) / sampleRate);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name, std::span<const std::uint8_t> bytes,
                                                    const std::string& path, std::string& error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const AudioClip> {
        error = fmt::format("{}: {}", path, why);
        return nullptr;
    };
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
        return fail("not a RIFF/WAVE file");
    const std::uint32_t riffSize = U32(bytes.data() + 4);
    // The size counts what follows the first 8 bytes, at least the 4 of the WAVE tag. The
    // subtraction cannot wrap because 12 bytes are known to be there. Bytes beyond the stated size
    // are tolerated and never read.
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        return fail(fmt::format("RIFF size {} does not match the file size {}", riffSize, bytes.size()));
    const std::size_t end = 8 + static_cast<std::size_t>(riffSize);

    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0, byteRate = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    for (std::size_t at = 12; at < end;) {
        if (end - at < 8) return fail(fmt::format("truncated chunk header at byte {}", at));
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t size = U32(chunk + 4);
        // Compared by subtraction, since adding a huge size to the position could wrap and pass.
        // The header check above guarantees that the right side is not negative.
        if (size > end - at - 8)
            return fail(fmt::format("chunk '{}' at byte {} runs past the end of the file",
                                    std::string(reinterpret_cast<const char*>(chunk), 4), at));
        const std::uint8_t* body = chunk + 8;
        if (Tag(chunk, "fmt ")) {
            if (size < 16) return fail("format chunk is shorter than 16 bytes");
            format = U16(body);
            channels = U16(body + 2);
            rate = U32(body + 4);
            byteRate = U32(body + 8);
            blockAlign = U16(body + 12);
            bits = U16(body + 14);
            // Here the format field only says that the real coding sits further on, so it is
            // replaced before the checks below look at it.
            if (format == kFormatExtensible) {
                if (size < 40) return fail("extensible format chunk is shorter than 40 bytes");
                format = U16(body + 24);  // the first two bytes of the sub-format GUID name the coding
            }
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            if (!haveFormat) return fail("data chunk comes before the format chunk");
            data = body;
            dataSize = size;
            // The first data chunk wins; whatever follows it is not looked at.
            break;
        }
        // A 5-byte chunk moves the position by 8 + 5 + 1 = 14. Chunks with other tags are skipped
        // this way too. A missing last pad byte does no harm, as the loop just ends.
        at += 8 + static_cast<std::size_t>(size) + (size & 1u);  // chunks are padded to even sizes
    }
    if (!haveFormat) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    const bool pcm16 = format == kFormatPcm && bits == 16;
    const bool float32 = format == kFormatFloat && bits == 32;
    if (!pcm16 && !float32)
        return fail(fmt::format("format {} with {} bits per sample is not supported (16-bit PCM or 32-bit float)",
                                format, bits));
    if (channels != 1 && channels != 2) return fail(fmt::format("{} channels (mono or stereo expected)", channels));
    if (rate == 0 || rate > kMaxSampleRate) return fail(fmt::format("sample rate {} is out of range", rate));
    // For 16-bit stereo this must be 2 * 2 = 4. Passing also proves the value is not zero, which
    // the modulo below needs.
    if (blockAlign != channels * (bits / 8))
        return fail(fmt::format("block align {} does not match {} channels of {} bits", blockAlign, channels, bits));
    // The rate limit tested above keeps this 32-bit product from overflowing.
    if (byteRate != rate * blockAlign)
        return fail(
            fmt::format("byte rate {} does not match sample rate {} x block align {}", byteRate, rate, blockAlign));
    if (dataSize % blockAlign != 0)
        return fail(fmt::format("data size {} is not a whole number of {}-byte frames", dataSize, blockAlign));

    const std::size_t count = dataSize / (bits / 8);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (pcm16) {
            // The cast to a signed type brings back negative values. Dividing by 32768 maps -32768
            // to exactly -1 and 32767 to just under 1.
            samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(data + 2 * i))) / 32768.0f;
        } else {
            const std::uint32_t raw = U32(data + 4 * i);
            float value;
            // Copying the bits reads them as a float without breaking the aliasing rules.
            std::memcpy(&value, &raw, sizeof value);
            // Caught here as bad file data, because FromSamples would throw for it.
            if (!std::isfinite(value)) return fail(fmt::format("sample {} is not a finite number", i));
            samples[i] = value;
        }
    }
    return FromSamples(std::move(name), std::move(samples), static_cast<int>(rate), channels);
}

}  // namespace engine
