#pragma once
// Deterministic sound synthesis: every sound the game needs is made in code from these.
//
// Mono float buffers at a sample rate (kSampleRate unless given). The same call gives the same
// samples on every platform: noise comes from our own seeded generator, never std::
// distributions, whose output differs between standard libraries.
//
//   auto shot = synth::NoiseBurst(0.25f, /*seed=*/7);
//   synth::LowPass(shot, 2500.0f);
//   synth::Decay(shot, 0.04f);
//   synth::MixInto(shot, synth::Sweep(synth::Wave::Sine, 160.0f, 50.0f, 0.2f, 0.8f));
//   synth::Normalize(shot);
//   assets.Add<AudioClip>("Shot", synth::ToClip("Shot", std::move(shot)));
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AssetDatabase;
class AudioClip;
}  // namespace engine

namespace engine::synth {

inline constexpr int kSampleRate = 22050;  // ample for effects, half the memory of CD rate

using Samples = std::vector<float>;
enum class Wave { Sine, Square, Triangle, Saw };

// A small seeded generator (xorshift32); seed 0 is taken as 1.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : state(seed ? seed : 1u) {}
    std::uint32_t NextBits();
    float Next();  // uniform in [-1, 1)
private:
    std::uint32_t state;
};

// Lengths in seconds (negative counts as 0), frequencies in hertz, amplitudes linear.
Samples Silence(float seconds, int rate = kSampleRate);
Samples Tone(Wave wave, float frequency, float seconds, float amplitude = 1.0f, int rate = kSampleRate);
// A glide from one frequency to another, even in pitch (exponential in hertz).
Samples Sweep(Wave wave, float fromHz, float toHz, float seconds, float amplitude = 1.0f, int rate = kSampleRate);
Samples NoiseBurst(float seconds, std::uint32_t seed, float amplitude = 1.0f, int rate = kSampleRate);

// Attack, decay to the sustain level, hold, release to silence; the hold fills what the other
// three leave of the buffer (they are shortened in proportion when they do not fit).
struct Envelope {
    float attack = 0.005f;  // seconds from silence to full
    float decay = 0.1f;     // seconds from full to `sustain`
    float sustain = 0.0f;   // level held, 0..1
    float release = 0.0f;   // seconds from `sustain` to silence at the end
};
void Shape(Samples& samples, const Envelope& envelope, int rate = kSampleRate);
// Exponential fade: the level halves every `halfLife` seconds.
void Decay(Samples& samples, float halfLife, int rate = kSampleRate);
// One-pole filters: dull a noise into a thud, or thin a tone into a click.
void LowPass(Samples& samples, float cutoffHz, int rate = kSampleRate);
void HighPass(Samples& samples, float cutoffHz, int rate = kSampleRate);
void Gain(Samples& samples, float gain);
// Scales so the loudest sample is `peak`; silence stays silent.
void Normalize(Samples& samples, float peak = 0.9f);
// Soft saturation into (-1, 1), for grit and to keep a loud mix from clipping hard.
void Saturate(Samples& samples, float drive = 1.0f);

// Adds `add` × gain into `into` from `atSeconds`, growing `into` to fit.
void MixInto(Samples& into, const Samples& add, float gain = 1.0f, float atSeconds = 0.0f, int rate = kSampleRate);
Samples Concat(const Samples& first, const Samples& second);
// `samples` repeated `times` times with `gapSeconds` of silence between (footsteps, rotor beats).
Samples Repeat(const Samples& samples, int times, float gapSeconds, int rate = kSampleRate);

// A mono clip; samples are clamped into [-1, 1].
std::shared_ptr<const AudioClip> ToClip(std::string name, Samples samples, int rate = kSampleRate);

using Clips = std::vector<std::shared_ptr<const AudioClip>>;
// Adds the clips `make` synthesizes to `assets`, each under its own name. They depend on the code
// alone, so `make` runs once per process and every later World takes the same clips from the
// shared store, where `set` names them.
void AddShared(AssetDatabase& assets, const std::string& set, const std::function<Clips()>& make);

}  // namespace engine::synth
