/*
 * Turns a family of clips into a baked file and back: a 32-bit clip count, then each clip's name,
 * rate, channels and samples. The writer wraps these in the envelope under the key, while the
 * reader takes a body already out of it. Both go through the fields in the same order, so a change
 * to one needs the same change in the other.
 */
#include "game/sounds/SoundFamilyFile.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game::sounds {
namespace {

// Far above any family here, far below what would strain memory.
constexpr std::size_t kMostClips = 64;
constexpr std::size_t kMostNameBytes = 256;
constexpr std::size_t kMostSamples = std::size_t{16} << 20;

}  // namespace

std::string WriteSoundFamily(const Family& family, std::uint64_t key) {
    engine::BakedWriter out;
    out.Put(static_cast<std::uint32_t>(family.size()));
    for (const Clip& clip : family) {
        out.PutText(clip->Name());
        out.Put(static_cast<std::int32_t>(clip->SampleRate()));
        out.Put(static_cast<std::int32_t>(clip->Channels()));
        out.PutArray(clip->Samples());
    }
    return engine::WriteBakedFile(kSoundFileKind, key, out.Bytes());
}

bool ReadSoundFamilyBody(std::string_view body, Family& family, std::string& problem) {
    engine::BakedReader in(body);
    std::uint32_t count = 0;
    in.Get(count, "the clip count");
    if (count > kMostClips) {
        problem = fmt::format("{} clips", count);
        return false;
    }
    // Clips gather here and reach `family` only at the end, so a failed read leaves the caller's
    // family untouched.
    Family read;
    for (std::uint32_t i = 0; i < count && in.Problem().empty(); ++i) {
        std::string name;
        std::int32_t rate = 0, channels = 0;
        std::vector<float> samples;
        in.GetArray(name, kMostNameBytes, "a clip's name");
        in.Get(rate, "a clip's rate");
        in.Get(channels, "a clip's channels");
        in.GetArray(samples, kMostSamples, "a clip's samples");
        // Leaves before the checks below, so the reader's own reason is reported, not a complaint
        // about a half-read clip.
        if (!in.Problem().empty()) break;
        // Channels are held to 1 or 2 before the modulo, so it cannot divide by 0. Seven stereo
        // samples leave 7 % 2 = 1 and are refused.
        if (name.empty() || rate <= 0 || (channels != 1 && channels != 2) || samples.size() % channels != 0) {
            problem = fmt::format("clip {} ('{}') has rate {} and {} channels for {} samples", i, name, rate, channels,
                                  samples.size());
            return false;
        }
        std::size_t outOfRange = 0;  // a count, not an early exit, so the loop is vectorised
        for (const float s : samples) outOfRange += !(std::fabs(s) <= 1.0f);  // NaN too
        if (outOfRange > 0) {
            problem = fmt::format("clip '{}' holds a sample out of [-1, 1]", name);
            return false;
        }
        read.push_back(engine::AudioClip::FromSamples(std::move(name), std::move(samples), rate, channels));
    }
    if (!in.AtEnd()) {
        problem = in.Problem().empty() ? "bytes follow the last clip" : in.Problem();
        return false;
    }
    family = std::move(read);
    return true;
}

}  // namespace game::sounds
