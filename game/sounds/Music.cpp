#include "game/sounds/Music.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

namespace game::sounds {
namespace {

namespace synth = engine::synth;
using synth::Samples;

constexpr int kRate = synth::kSampleRate;
constexpr double kTau = 2.0 * std::numbers::pi;

std::size_t Frames(double seconds) { return static_cast<std::size_t>(std::max(seconds, 0.0) * kRate); }
float Hz(int midiNote) { return 440.0f * std::exp2(static_cast<float>(midiNote - 69) / 12.0f); }

// A stereo loop being written: what runs past its end comes round into its start, so a note
// held over the seam rings on into the next pass.
class Track {
public:
    explicit Track(double seconds) : left(Frames(seconds)), right(Frames(seconds)) {}

    // `sound` from `at` seconds, at `gain`, placed from -1 (left) to 1 (right) at equal power.
    void Add(const Samples& sound, double at, float gain, float pan = 0.0f) {
        const auto angle = static_cast<float>((std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi / 4.0);
        const float l = gain * std::cos(angle) * std::numbers::sqrt2_v<float>;
        const float r = gain * std::sin(angle) * std::numbers::sqrt2_v<float>;
        const std::size_t size = left.size();
        std::size_t i = Frames(at) % size;
        for (float s : sound) {
            left[i] += s * l;
            right[i] += s * r;
            if (++i == size) i = 0;
        }
    }
    // Two different sounds, one per side (wind that fills the space).
    void AddWide(const Samples& l, const Samples& r, double at, float gain) {
        Add(l, at, gain, -1.0f);
        Add(r, at, gain, 1.0f);
    }

    Loop ToClip(const char* name) {
        float peak = 0.0f;
        for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        const float gain = peak > 0.0f ? 0.9f / peak : 1.0f;
        std::vector<float> interleaved(2 * left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            interleaved[2 * i] = left[i] * gain;
            interleaved[2 * i + 1] = right[i] * gain;
        }
        return engine::AudioClip::FromSamples(name, std::move(interleaved), kRate, 2);
    }

private:
    std::vector<float> left, right;
};

// Oscillators by phase step: a glide or a sine per sample would cost a transcendental call each.
enum class Wave { Sine, Triangle, Saw, Square };
float Shape(Wave wave, double phase) {
    switch (wave) {
        case Wave::Sine: return static_cast<float>(std::sin(kTau * phase));
        case Wave::Triangle: return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
        case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
    }
    return 0.0f;
}

Samples Osc(Wave wave, float hz, double seconds, float amplitude = 1.0f, float phase0 = 0.0f) {
    Samples out(Frames(seconds));
    const double step = hz / kRate;
    double phase = phase0;
    for (float& x : out) {
        x = amplitude * Shape(wave, phase);
        phase += step;
        phase -= std::floor(phase);
    }
    return out;
}

// A pitch that falls from `fromHz` toward `toHz`, most of the way in `fall` seconds (drums).
Samples Drop(float fromHz, float toHz, double seconds, double fall) {
    Samples out(Frames(seconds));
    const double keep = std::exp(-1.0 / (fall * kRate));
    double extra = fromHz - toHz, phase = 0.0;
    for (float& x : out) {
        x = static_cast<float>(std::sin(kTau * phase));
        phase += (toHz + extra) / kRate;
        phase -= std::floor(phase);
        extra *= keep;
    }
    return out;
}

Samples Noise(double seconds, std::uint32_t seed) { return synth::NoiseBurst(static_cast<float>(seconds), seed); }

// --- Drums ---------------------------------------------------------------------------------

Samples Kick() {
    Samples kick = Drop(120.0f, 44.0f, 0.4, 0.035);
    synth::Decay(kick, 0.09f);
    Samples click = Noise(0.006, 901);
    synth::HighPass(click, 1500.0f);
    synth::MixInto(kick, click, 0.35f);
    return kick;
}

Samples Snare(std::uint32_t seed) {
    Samples snare = Noise(0.22, seed);
    synth::HighPass(snare, 1400.0f);
    synth::LowPass(snare, 7000.0f);
    synth::Decay(snare, 0.035f);
    Samples body = Osc(Wave::Sine, 185.0f, 0.12);
    synth::Decay(body, 0.025f);
    synth::MixInto(snare, body, 0.6f);
    return snare;
}

Samples Hat(std::uint32_t seed, bool open) {
    Samples hat = Noise(open ? 0.3 : 0.06, seed);
    synth::HighPass(hat, 6500.0f);
    synth::HighPass(hat, 6500.0f);
    synth::Decay(hat, open ? 0.07f : 0.012f);
    return hat;
}

Samples Tom(float hz) {
    Samples tom = Drop(hz * 1.5f, hz, 0.35, 0.05);
    synth::Decay(tom, 0.08f);
    return tom;
}

// --- Voices --------------------------------------------------------------------------------

Samples Bass(float hz, double seconds) {
    Samples bass = Osc(Wave::Saw, hz, seconds, 0.7f);
    synth::MixInto(bass, Osc(Wave::Sine, hz * 0.5f, seconds, 0.6f));
    synth::LowPass(bass, 520.0f);
    synth::LowPass(bass, 900.0f);
    synth::Shape(bass, {.attack = 0.006f, .decay = 0.09f, .sustain = 0.65f, .release = 0.05f});
    return bass;
}

// A soft chord tone: two saws a hair apart, darkened, swelling in and fading out past its length.
Samples Pad(float hz, double seconds) {
    const double ring = seconds + 0.6;
    Samples pad = Osc(Wave::Saw, hz * 1.0035f, ring, 0.5f);
    synth::MixInto(pad, Osc(Wave::Saw, hz * 0.9965f, ring, 0.5f, 0.37f));
    synth::MixInto(pad, Osc(Wave::Triangle, hz * 0.5f, ring, 0.4f));
    synth::LowPass(pad, 950.0f);
    synth::LowPass(pad, 1400.0f);
    synth::Shape(pad, {.attack = 0.35f, .decay = 0.3f, .sustain = 0.8f, .release = 0.7f});
    return pad;
}

Samples Pluck(float hz, double seconds = 0.6) {
    Samples pluck = Osc(Wave::Triangle, hz, seconds, 0.8f);
    synth::MixInto(pluck, Osc(Wave::Sine, hz * 2.0f, seconds, 0.25f));
    synth::Shape(pluck, {.attack = 0.003f, .decay = 0.05f, .sustain = 1.0f, .release = 0.05f});
    synth::Decay(pluck, 0.12f);
    return pluck;
}

Samples Lead(float hz, double seconds) {
    Samples lead = Osc(Wave::Square, hz, seconds + 0.1, 0.5f);
    synth::MixInto(lead, Osc(Wave::Saw, hz * 2.0f, seconds + 0.1, 0.3f));
    synth::LowPass(lead, 1600.0f);
    synth::LowPass(lead, 2400.0f);
    synth::Shape(lead, {.attack = 0.01f, .decay = 0.12f, .sustain = 0.55f, .release = 0.1f});
    return lead;
}

Samples Bell(float hz) {
    Samples bell = Osc(Wave::Sine, hz, 2.5, 0.7f);
    synth::MixInto(bell, Osc(Wave::Sine, hz * 2.76f, 2.5, 0.25f));
    synth::MixInto(bell, Osc(Wave::Sine, hz * 5.4f, 2.5, 0.08f));
    synth::Decay(bell, 0.5f);
    return bell;
}

// A chord: its root for the bass and three tones for the pads and arpeggios (midi notes).
struct Chord {
    int root;
    int tones[3];
};

// --- The loops -----------------------------------------------------------------------------

// The arena: A minor at 92 beats a minute, eight bars; the boss layer is cut to the same grid.
constexpr double kArenaBeat = 60.0 / 92.0;
constexpr int kArenaBars = 8;
constexpr Chord kArenaChords[kArenaBars] = {
    {45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
    {45, {57, 60, 64}}, {41, {53, 57, 60}}, {43, {55, 59, 62}}, {40, {52, 56, 59}},
};

Loop MakeArenaGroove() {
    const double bar = 4 * kArenaBeat, eighth = kArenaBeat / 2;
    Track track(kArenaBars * bar);
    const Samples kick = Kick(), rim = Snare(911);
    for (int b = 0; b < kArenaBars; ++b) {
        const Chord& chord = kArenaChords[b];
        const double start = b * bar;
        for (int i = 0; i < 8; ++i) {
            const int note = i == 7 ? chord.root + 12 : chord.root;  // up an octave into the next bar
            track.Add(Bass(Hz(note), eighth * 0.9), start + i * eighth, i % 2 == 0 ? 0.5f : 0.36f);
        }
        for (int t = 0; t < 3; ++t)
            track.Add(Pad(Hz(chord.tones[t]), bar), start, 0.16f, -0.5f + 0.5f * static_cast<float>(t));
        track.Add(kick, start, 0.8f);
        track.Add(kick, start + 2 * kArenaBeat, 0.7f);
        track.Add(rim, start + kArenaBeat, 0.22f, 0.15f);
        track.Add(rim, start + 3 * kArenaBeat, 0.22f, 0.15f);
    }
    return track.ToClip("ArenaGroove");
}

Loop MakeArenaBossLayer() {
    const double bar = 4 * kArenaBeat, sixteenth = kArenaBeat / 4;
    Track track(kArenaBars * bar);
    const Samples kick = Kick(), snare = Snare(921), hat = Hat(922, false), open = Hat(923, true);
    for (int b = 0; b < kArenaBars; ++b) {
        const Chord& chord = kArenaChords[b];
        const double start = b * bar;
        for (int s = 0; s < 16; ++s)
            track.Add(s == 14 ? open : hat, start + s * sixteenth, s % 2 ? 0.16f : 0.3f, 0.35f);
        track.Add(kick, start + kArenaBeat, 0.7f);
        track.Add(kick, start + 3 * kArenaBeat, 0.7f);
        track.Add(kick, start + 3.5 * kArenaBeat, 0.45f);
        track.Add(snare, start + kArenaBeat, 0.5f, -0.1f);
        track.Add(snare, start + 3 * kArenaBeat, 0.5f, -0.1f);
        // A rising arpeggio of the chord, an octave up, on sixteenths.
        constexpr int kPattern[8] = {0, 1, 2, 3, 2, 1, 0, 2};
        for (int s = 0; s < 16; ++s) {
            const int degree = kPattern[s % 8];
            const int note = degree == 3 ? chord.tones[0] + 24 : chord.tones[degree] + 12;
            track.Add(Pluck(Hz(note), 0.3), start + s * sixteenth, 0.2f, -0.35f);
        }
        track.Add(Lead(Hz(chord.root + 12), kArenaBeat * 1.5), start, 0.3f, 0.1f);
        if (b % 4 == 3)  // a fill into the next phrase
            for (int s = 12; s < 16; ++s)
                track.Add(Tom(180.0f - 20.0f * static_cast<float>(s - 12)), start + s * sixteenth, 0.5f, 0.25f);
    }
    return track.ToClip("ArenaBossLayer");
}

// The menu: D minor at 70 beats a minute, eight bars of pads under a slow arpeggio.
Loop MakeMenuTheme() {
    constexpr double beat = 60.0 / 70.0, bar = 4 * beat, eighth = beat / 2;
    constexpr Chord kChords[8] = {
        {38, {62, 65, 69}}, {34, {58, 62, 65}}, {41, {57, 60, 65}}, {36, {55, 60, 64}},
        {38, {62, 65, 69}}, {43, {55, 58, 62}}, {34, {58, 62, 65}}, {45, {57, 61, 64}},
    };
    Track track(8 * bar);
    for (int b = 0; b < 8; ++b) {
        const Chord& chord = kChords[b];
        const double start = b * bar;
        for (int t = 0; t < 3; ++t)
            track.Add(Pad(Hz(chord.tones[t] - 12), bar), start, 0.17f, -0.6f + 0.6f * static_cast<float>(t));
        Samples sub = Osc(Wave::Sine, Hz(chord.root + 12), bar + 0.4, 0.8f);
        synth::Shape(sub, {.attack = 0.25f, .decay = 0.3f, .sustain = 0.7f, .release = 0.5f});
        track.Add(sub, start, 0.3f);
        constexpr int kPattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int i = 0; i < 8; ++i)
            track.Add(Pluck(Hz(chord.tones[kPattern[i]]), 0.9), start + i * eighth, i == 0 ? 0.22f : 0.15f,
                      i % 2 ? 0.3f : -0.3f);
        if (b % 2 == 0) track.Add(Bell(Hz(chord.tones[2] + 12)), start, 0.1f, 0.4f);
    }
    return track.ToClip("MenuTheme");
}

// Wind: noise through a low-pass whose cutoff and level drift with gusts. The drift is made of
// whole cycles of the loop's length, so the loop's end matches its start; the noise itself is
// crossfaded over the seam.
Samples Wind(double seconds, std::uint32_t seed, double offset) {
    constexpr double kSeam = 2.0;
    const std::size_t frames = Frames(seconds), seam = Frames(kSeam);
    Samples raw(frames + seam);
    synth::NoiseSource noise(seed);
    double low = 0.0, lower = 0.0, whistleLow = 0.0, whistleBand = 0.0;
    constexpr std::size_t kBlock = 64;  // the drift is slow: reckoned once a block
    double alpha = 0.0, gust = 0.0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i % kBlock == 0) {
            const double t = static_cast<double>(i) / kRate;
            const double drift = 0.5 + 0.3 * std::sin(kTau * (t / seconds + offset)) +
                                 0.2 * std::sin(kTau * (3.0 * t / seconds + 1.3 + offset));
            gust = 0.3 + 0.7 * drift * drift;
            const double cutoff = 220.0 + 650.0 * drift;
            alpha = 1.0 - std::exp(-kTau * cutoff / kRate);
        }
        const double n = noise.Next();
        low += alpha * (n - low);
        lower += alpha * (low - lower);
        // A thin whistle high above the rush, loudest in the strongest gusts.
        whistleLow += 0.45 * (n - whistleLow);
        whistleBand += 0.08 * ((n - whistleLow) - whistleBand);
        raw[i] = static_cast<float>(gust * (2.2 * lower + 0.5 * gust * gust * whistleBand));
    }
    Samples out(raw.begin(), raw.begin() + static_cast<long>(frames));
    for (std::size_t i = 0; i < seam; ++i) {
        const double w = static_cast<double>(i) / static_cast<double>(seam) * std::numbers::pi / 2;
        out[i] = static_cast<float>(out[i] * std::sin(w) + raw[frames + i] * std::cos(w));
    }
    return out;
}

Loop MakeArenaAmbience() {
    constexpr double kLength = 24.0;
    Track track(kLength);
    track.AddWide(Wind(kLength, 1001, 0.0), Wind(kLength, 1002, 0.31), 0.0, 0.7f);
    // A far rumble: thunder or a blast beyond the walls.
    Samples rumble = Noise(3.0, 1003);
    synth::LowPass(rumble, 110.0f);
    synth::LowPass(rumble, 110.0f);
    synth::Shape(rumble, {.attack = 0.25f, .decay = 2.7f, .sustain = 0.0f});
    track.Add(rumble, 4.5, 2.6f, -0.6f);
    // A howl far off, rising and falling.
    Samples howl(Frames(2.4));
    double phase = 0.0;
    for (std::size_t i = 0; i < howl.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 390.0 + 170.0 * std::sin(std::numbers::pi * t / 2.4) + 6.0 * std::sin(kTau * 5.0 * t);
        phase += hz / kRate;
        howl[i] = static_cast<float>(std::sin(kTau * phase));
    }
    synth::LowPass(howl, 900.0f);
    synth::Shape(howl, {.attack = 0.5f, .decay = 0.4f, .sustain = 0.8f, .release = 1.0f});
    track.Add(howl, 12.5, 0.1f, 0.55f);
    // Metal struck somewhere distant, and its echo off the hills.
    Samples clank = Osc(Wave::Sine, 310.0f, 1.2, 0.5f);
    synth::MixInto(clank, Osc(Wave::Sine, 483.0f, 1.2, 0.35f));
    synth::MixInto(clank, Osc(Wave::Sine, 741.0f, 1.2, 0.25f));
    synth::Decay(clank, 0.18f);
    synth::LowPass(clank, 1400.0f);
    track.Add(clank, 19.0, 0.22f, 0.25f);
    track.Add(clank, 19.38, 0.08f, -0.2f);
    return track.ToClip("ArenaAmbience");
}

}  // namespace

// Never destroyed: the thread PrepareLoops starts may still be making one while the process exits
// and runs its static destructors.
const Loop& MenuTheme() {
    static const Loop* const loop = new Loop(MakeMenuTheme());
    return *loop;
}
const Loop& ArenaGroove() {
    static const Loop* const loop = new Loop(MakeArenaGroove());
    return *loop;
}
const Loop& ArenaBossLayer() {
    static const Loop* const loop = new Loop(MakeArenaBossLayer());
    return *loop;
}
const Loop& ArenaAmbience() {
    static const Loop* const loop = new Loop(MakeArenaAmbience());
    return *loop;
}

void PrepareLoops() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    // A function-local static's first use is one at a time: a frame asking for a loop the thread
    // is making waits for it instead of making it twice.
    static std::jthread maker([] {
        MenuTheme();
        ArenaAmbience();
        ArenaGroove();
        ArenaBossLayer();
    });
#endif
}

}  // namespace game::sounds
