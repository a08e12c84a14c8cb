/*
 * Builds sounds in stages: generators return a new buffer, processors change it in place or
 * combine buffers, and ToClip turns the result into a clip that AddShared can register. Levels may
 * pass 1 along the way and ToClip cuts off what is still above it, so Normalize or Saturate
 * belongs before that step. Buffers carry no sample rate, so the same rate must be given at every
 * stage.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"

namespace engine::synth {
namespace {

std::size_t Frames(float seconds, int rate) {
    return static_cast<std::size_t>(std::lround(std::max(seconds, 0.0f) * static_cast<float>(rate)));
}

// One cycle of `wave` at phase in [0, 1).
float Shape(Wave wave, double phase) {
    switch (wave) {
        case Wave::Sine: return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
        case Wave::Triangle: return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
    }
    return 0.0f;
}

}  // namespace

// Shifts and xors never turn a non-zero state into zero, nor leave zero once there, which is why
// the constructor replaces a zero seed.
std::uint32_t NoiseSource::NextBits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Keeps the top 24 bits, which a float holds exactly: 0 gives -1 and 16777215 gives just under 1.
float NoiseSource::Next() { return static_cast<float>(NextBits() >> 8) / 8388608.0f - 1.0f; }

Samples Silence(float seconds, int rate) { return Samples(Frames(seconds, rate), 0.0f); }

Samples Tone(Wave wave, float frequency, float seconds, float amplitude, int rate) {
    return Sweep(wave, frequency, frequency, seconds, amplitude, rate);
}

Samples Sweep(Wave wave, float fromHz, float toHz, float seconds, float amplitude, int rate) {
    Samples out(Frames(seconds, rate));
    const double from = std::max(fromHz, 1e-3f), to = std::max(toHz, 1e-3f);
    const double n = static_cast<double>(out.size());
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = amplitude * Shape(wave, phase);
        // Equal steps in i multiply the frequency equally, so 160 to 50 Hz passes about 89 Hz
        // halfway. The test on n keeps a single sample from dividing by zero.
        const double hz = from * std::pow(to / from, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
        // Summing the phase, rather than computing it from the time, keeps the wave unbroken while
        // the frequency moves; the wrap below keeps it in the range Shape expects.
        phase += hz / rate;
        phase -= std::floor(phase);
    }
    return out;
}

Samples NoiseBurst(float seconds, std::uint32_t seed, float amplitude, int rate) {
    Samples out(Frames(seconds, rate));
    NoiseSource noise(seed);
    for (float& s : out) s = amplitude * noise.Next();
    return out;
}

void Shape(Samples& samples, const Envelope& e, int rate) {
    const double total = static_cast<double>(samples.size());
    const float fRate = static_cast<float>(rate);
    double a = std::max(e.attack, 0.0f) * fRate, d = std::max(e.decay, 0.0f) * fRate,
           r = std::max(e.release, 0.0f) * fRate;
    // Example: in 1000 samples, stages of 500, 1000 and 500 add up to 2000 and shrink to 250, 500
    // and 250, leaving no hold.
    if (const double sum = a + d + r; sum > total && sum > 0) {
        a *= total / sum;
        d *= total / sum;
        r *= total / sum;
    }
    const double sustain = std::clamp(e.sustain, 0.0f, 1.0f);
    const double releaseStart = total - r;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i);
        double level;
        if (t < a) level = t / a;
        else if (t < a + d) level = 1.0 - (1.0 - sustain) * (t - a) / d;
        else level = sustain;
        if (t >= releaseStart && r > 0) level *= (total - t) / r;
        samples[i] *= static_cast<float>(level);
    }
}

void Decay(Samples& samples, float halfLife, int rate) {
    if (halfLife <= 0.0f) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        return;
    }
    // A half-life of 0.04 s at 22050 Hz is 882 samples, so the level shrinks by a factor of about
    // 0.9992 per sample.
    const double perSample = std::pow(0.5, 1.0 / (static_cast<double>(halfLife) * rate));
    double level = 1.0;
    for (float& s : samples) {
        s = static_cast<float>(s * level);
        level *= perSample;
    }
}

void LowPass(Samples& samples, float cutoffHz, int rate) {
    // Share of the gap to the input closed per sample: about 0.51 for 2500 Hz at 22050, and 0 for
    // a cutoff of 0, which silences the buffer.
    const double alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * std::max(cutoffHz, 0.0f) / rate);
    double y = 0.0;
    for (float& s : samples) {
        y += alpha * (s - y);
        s = static_cast<float>(y);
    }
}

void HighPass(Samples& samples, float cutoffHz, int rate) {
    const double alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * std::max(cutoffHz, 0.0f) / rate);
    double low = 0.0;
    for (float& s : samples) {
        // Tracks the low part as LowPass does and subtracts it, so a cutoff of 0 leaves the sound
        // unchanged.
        low += alpha * (s - low);
        s = static_cast<float>(s - low);
    }
}

void Gain(Samples& samples, float gain) {
    for (float& s : samples) s *= gain;
}

void Normalize(Samples& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::abs(s));
    if (loudest > 0.0f) Gain(samples, peak / loudest);
}

void Saturate(Samples& samples, float drive) {
    for (float& s : samples) s = std::tanh(s * drive);
}

void MixInto(Samples& into, const Samples& add, float gain, float atSeconds, int rate) {
    const std::size_t at = Frames(atSeconds, rate);
    if (into.size() < at + add.size()) into.resize(at + add.size(), 0.0f);
    for (std::size_t i = 0; i < add.size(); ++i) into[at + i] += gain * add[i];
}

Samples Concat(const Samples& first, const Samples& second) {
    Samples out(first);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

Samples Repeat(const Samples& samples, int times, float gapSeconds, int rate) {
    Samples out;
    const Samples gap = Silence(gapSeconds, rate);
    for (int i = 0; i < times; ++i) {
        // Gaps go between repeats only: 3 times gives 2 gaps, and 0 or fewer gives an empty
        // buffer.
        if (i) out.insert(out.end(), gap.begin(), gap.end());
        out.insert(out.end(), samples.begin(), samples.end());
    }
    return out;
}

std::shared_ptr<const AudioClip> ToClip(std::string name, Samples samples, int rate) {
    // clamp would let NaN through, so non-finite samples are turned into silence instead.
    for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return AudioClip::FromSamples(std::move(name), std::move(samples), rate, 1);
}

void AddShared(AssetDatabase& assets, const std::string& set, const std::function<Clips()>& make) {
    const std::string key = "synthesized sounds:" + set;
    auto clips = assets.FindShared<Clips>(key);
    if (!clips) {
        clips = std::make_shared<const Clips>(make());
        assets.Share(key, clips, {});
    }
    // Runs on both paths, because a database that finds the clips already shared still has to list
    // them by name.
    for (const auto& clip : *clips) assets.Add<AudioClip>(clip->Name(), clip);
}

}  // namespace engine::synth
