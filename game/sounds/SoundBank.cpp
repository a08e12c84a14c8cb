#include "game/sounds/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeindex>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"
#include "game/BakeKey.h"
#include "game/sounds/SoundFamilyFile.h"

namespace game::sounds {
namespace {

namespace synth = engine::synth;
using synth::Samples;
using synth::Wave;

constexpr float kRate = static_cast<float>(synth::kSampleRate);

// Amplitude wobble: `rateHz` cycles a second, dipping by `depth` (0..1). Fast wobble reads as a
// rough throat, slow wobble as breathing. A triangle: no transcendental call per sample.
void Tremolo(Samples& s, float rateHz, float depth) {
    const double step = rateHz / kRate;
    double phase = 0.0;
    for (float& x : s) {
        const double tri = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;  // 0..1..0
        x *= static_cast<float>(1.0 - depth * tri);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
    }
}

// A glide that is even in pitch, like synth::Sweep, but stepping the frequency by a constant
// ratio per sample instead of a power per sample: the bank is made every time a World starts.
Samples Glide(Wave wave, float fromHz, float toHz, float seconds, float amplitude) {
    Samples out(static_cast<std::size_t>(std::max(seconds, 0.0f) * kRate));
    const double n = static_cast<double>(out.size());
    const double ratio = n > 1 ? std::pow(static_cast<double>(toHz) / fromHz, 1.0 / (n - 1)) : 1.0;
    double hz = fromHz, phase = 0.0;
    for (float& x : out) {
        double v = 0.0;
        switch (wave) {
            case Wave::Sine: v = std::sin(2.0 * std::numbers::pi * phase); break;
            case Wave::Square: v = phase < 0.5 ? 1.0 : -1.0; break;
            case Wave::Triangle: v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
            case Wave::Saw: v = 2.0 * phase - 1.0; break;
        }
        x = static_cast<float>(amplitude * v);
        phase += hz / kRate;
        if (phase >= 1.0) phase -= 1.0;
        hz *= ratio;
    }
    return out;
}

// Soft clipping without tanh per sample.
void SoftClip(Samples& s, float drive) {
    for (float& x : s) {
        const float d = x * drive;
        x = d / (1.0f + std::fabs(d));
    }
}

// A voiced cry: a saw glide through `pitches` (one segment per pair), breath noise under it,
// roughened and dulled. The base of every animal sound here.
Samples Voice(const std::vector<float>& pitches, float seconds, float roughHz, float cutoff, std::uint32_t seed) {
    Samples voice;
    const float segment = seconds / static_cast<float>(pitches.size() - 1);
    for (std::size_t i = 0; i + 1 < pitches.size(); ++i)
        voice = synth::Concat(voice, Glide(Wave::Saw, pitches[i], pitches[i + 1], segment, 0.8f));
    Samples breath = synth::NoiseBurst(seconds, seed, 0.5f);
    synth::LowPass(breath, cutoff * 1.5f);
    synth::MixInto(voice, breath, 0.6f);
    Tremolo(voice, roughHz, 0.6f);
    synth::LowPass(voice, cutoff);
    SoftClip(voice, 1.5f);
    synth::Shape(voice, {.attack = 0.04f, .decay = 0.1f, .sustain = 0.8f, .release = seconds * 0.35f});
    synth::Normalize(voice);
    return voice;
}

// A blunt impact: low noise thump with a falling tone under it.
Samples Thud(float seconds, float fromHz, float toHz, std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(seconds, seed);
    synth::LowPass(hit, 900.0f);
    synth::Decay(hit, seconds * 0.15f);
    Samples body = Glide(Wave::Sine, fromHz, toHz, seconds, 0.9f);
    synth::Decay(body, seconds * 0.25f);
    synth::MixInto(hit, body);
    synth::Normalize(hit);
    return hit;
}

// Snorting: short bursts of filtered noise, as a heavy animal breathes out through its nose.
Samples Snort(int bursts, float gap, float cutoff, std::uint32_t seed) {
    Samples puff = synth::NoiseBurst(0.18f, seed);
    synth::LowPass(puff, cutoff);
    synth::HighPass(puff, 120.0f);
    synth::Shape(puff, {.attack = 0.02f, .decay = 0.16f, .sustain = 0.0f});
    Samples grunt = Glide(Wave::Saw, 90.0f, 70.0f, 0.18f, 0.3f);
    synth::LowPass(grunt, 400.0f);
    synth::Shape(grunt, {.attack = 0.02f, .decay = 0.16f, .sustain = 0.0f});
    synth::MixInto(puff, grunt);
    Samples out = synth::Repeat(puff, bursts, gap);
    synth::Normalize(out, 0.8f);
    return out;
}

// Notes one after another, each a short decaying tone (chimes and fanfares).
Samples Notes(Wave wave, const std::vector<float>& hz, float each, float halfLife) {
    Samples out;
    for (float f : hz) {
        Samples note = Glide(wave, f, f, each, 0.7f);
        synth::MixInto(note, Glide(Wave::Sine, f * 2.0f, f * 2.0f, each, 0.25f));
        synth::Shape(note, {.attack = 0.005f, .decay = 0.05f, .sustain = 0.7f, .release = each * 0.3f});
        synth::Decay(note, halfLife);
        out = synth::Concat(out, note);
    }
    synth::Normalize(out, 0.8f);
    return out;
}

Clip Make(const char* name, Samples samples) { return synth::ToClip(name, std::move(samples)); }

}  // namespace

Family ZombieSounds() {
    // The sprint growl loops from the first hit until death, so it is a whole breath that starts
    // and ends quiet: the seam does not click.
    Samples sprint = Voice({95.0f, 120.0f, 105.0f, 85.0f}, 1.2f, 23.0f, 700.0f, 101);
    Samples death = Voice({140.0f, 110.0f, 60.0f}, 1.3f, 17.0f, 600.0f, 102);
    synth::MixInto(death, Thud(0.4f, 110.0f, 45.0f, 103), 0.7f, 0.9f);
    synth::Normalize(death);
    return {Make("ZombieSprint", std::move(sprint)), Make("ZombieDeath", std::move(death))};
}

Family WolfSounds() {
    Samples growl = Voice({160.0f, 190.0f, 170.0f, 150.0f}, 1.0f, 31.0f, 1100.0f, 201);
    // A yelp: high, short, falling.
    Samples hurt = Voice({900.0f, 1200.0f, 600.0f}, 0.35f, 9.0f, 3000.0f, 202);
    Samples death = Voice({700.0f, 520.0f, 300.0f, 180.0f}, 1.1f, 7.0f, 2200.0f, 203);
    synth::MixInto(death, Thud(0.35f, 120.0f, 50.0f, 204), 0.6f, 0.8f);
    synth::Normalize(death);
    return {Make("WolfGrowl", std::move(growl)), Make("WolfHurt", std::move(hurt)),
            Make("WolfDeath", std::move(death))};
}

Family RhinoSounds() {
    Samples ambient = Snort(2, 0.45f, 1300.0f, 301);
    Samples attack = Voice({70.0f, 110.0f, 80.0f}, 0.7f, 19.0f, 500.0f, 302);
    synth::MixInto(attack, Thud(0.3f, 90.0f, 40.0f, 303), 0.8f, 0.35f);
    synth::Normalize(attack);
    Samples death = Voice({100.0f, 80.0f, 45.0f}, 1.5f, 13.0f, 450.0f, 304);
    synth::MixInto(death, Thud(0.6f, 70.0f, 30.0f, 305), 0.9f, 1.0f);
    synth::Normalize(death);
    return {Make("RhinoSnort", std::move(ambient)), Make("RhinoAttack", std::move(attack)),
            Make("RhinoDeath", std::move(death))};
}

Family BullSounds() {
    Samples ambient = Snort(3, 0.3f, 1700.0f, 401);
    Samples bellow = Voice({120.0f, 150.0f, 130.0f}, 0.6f, 21.0f, 800.0f, 402);
    synth::MixInto(ambient, bellow, 0.7f, 1.1f);
    synth::Normalize(ambient, 0.8f);
    Samples death = Voice({150.0f, 110.0f, 55.0f}, 1.4f, 15.0f, 650.0f, 403);
    synth::MixInto(death, Thud(0.5f, 80.0f, 35.0f, 404), 0.9f, 1.0f);
    synth::Normalize(death);
    return {Make("BullSnort", std::move(ambient)), Make("BullDeath", std::move(death))};
}

Family DevilSounds() {
    // Wing beats: low whooshes of noise, four to a clip.
    Samples beat = synth::NoiseBurst(0.22f, 501);
    synth::LowPass(beat, 500.0f);
    synth::Shape(beat, {.attack = 0.08f, .decay = 0.14f, .sustain = 0.0f});
    Samples wings = synth::Repeat(beat, 4, 0.12f);
    synth::MixInto(wings, Glide(Wave::Sine, 55.0f, 55.0f, 1.3f, 0.2f));
    synth::Normalize(wings, 0.8f);
    return {Make("DevilWings", std::move(wings))};
}

Family FlowSounds() {
    // Rising major arpeggio, the last note held.
    Samples levelUp = Notes(Wave::Square, {523.25f, 659.25f, 783.99f, 1046.5f}, 0.16f, 0.25f);
    synth::LowPass(levelUp, 5000.0f);
    // The devil's arrival: a deep roar over a falling rumble.
    Samples devil = Voice({60.0f, 90.0f, 50.0f}, 1.6f, 11.0f, 500.0f, 601);
    Samples rumble = synth::NoiseBurst(1.6f, 602);
    synth::LowPass(rumble, 150.0f);
    synth::Decay(rumble, 0.6f);
    synth::MixInto(devil, rumble, 0.8f);
    synth::Normalize(devil);
    // A weapon appearing: a bright two-note chime with a metallic ring.
    Samples weapon = Notes(Wave::Triangle, {880.0f, 1318.5f}, 0.25f, 0.15f);
    // The player hurt: a short grunt and a thump.
    Samples hurt = Voice({220.0f, 180.0f}, 0.3f, 27.0f, 1400.0f, 603);
    synth::MixInto(hurt, Thud(0.2f, 150.0f, 60.0f, 604), 0.7f);
    synth::Normalize(hurt);
    return {Make("LevelUp", std::move(levelUp)), Make("DevilSpawn", std::move(devil)),
            Make("WeaponsSpawn", std::move(weapon)), Make("GetHurt", std::move(hurt))};
}

namespace {

// Kept beside the families: a name missing here is a clip nobody can load.
struct Entry {
    const char* name;
    FamilyMaker family;
};
constexpr Entry kNames[] = {
    {"ZombieSprint", ZombieSounds}, {"ZombieDeath", ZombieSounds}, {"WolfGrowl", WolfSounds},
    {"WolfHurt", WolfSounds},       {"WolfDeath", WolfSounds},     {"RhinoSnort", RhinoSounds},
    {"RhinoAttack", RhinoSounds},   {"RhinoDeath", RhinoSounds},   {"BullSnort", BullSounds},
    {"BullDeath", BullSounds},      {"DevilWings", DevilSounds},   {"LevelUp", FlowSounds},
    {"DevilSpawn", FlowSounds},     {"WeaponsSpawn", FlowSounds},  {"GetHurt", FlowSounds},
};
constexpr NamedFamily kFamilies[] = {{"Zombie", ZombieSounds}, {"Wolf", WolfSounds},   {"Rhino", RhinoSounds},
                                     {"Bull", BullSounds},     {"Devil", DevilSounds}, {"Flow", FlowSounds}};

}  // namespace

FamilyMaker FamilyOf(const std::string& name) {
    for (const Entry& e : kNames)
        if (name == e.name) return e.family;
    return nullptr;
}

std::span<const NamedFamily> Families() { return kFamilies; }

namespace {

const char* NameOf(FamilyMaker family) {
    for (const NamedFamily& f : kFamilies)
        if (f.make == family) return f.name;
    return "";
}

// The family from the bake when it holds it whole and made by this code, else synthesized.
Family ReadOrMake(engine::World& world, FamilyMaker family) {
    return engine::ReadBakedOrMake(world, {"sounds", NameOf(family), kSoundFileExtension, kSoundFileKind, BakeKey()},
                                   ReadSoundFamilyBody, family);
}

}  // namespace

Family AllSounds() {
    Family all;
    for (const NamedFamily& family : kFamilies)
        for (Clip& clip : family.make()) all.push_back(std::move(clip));
    return all;
}

void Install(engine::World& world) {
    engine::AssetDatabase& assets = world.Assets();
    const std::type_index kind = typeid(engine::AudioClip);
    auto fallback = assets.LoaderOf(kind);
    assets.RegisterKind(
        kind, "sound",
        [&world, &assets, fallback](const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (const FamilyMaker family = FamilyOf(name)) {
                // Made from code alone, so one family serves every World in the process.
                const std::string key = "synthesized sounds:" + std::string(NameOf(family));
                auto made = assets.FindShared<Family>(key);
                if (!made) {
                    made = std::make_shared<const Family>(ReadOrMake(world, family));
                    assets.Share(key, made, {});
                }
                Clip wanted;
                for (const Clip& clip : *made) {
                    if (clip->Name() == name) wanted = clip;
                    else assets.Add<engine::AudioClip>(clip->Name(), clip);  // siblings: into this World at once
                }
                return wanted;
            }
            if (fallback) return fallback(name, error);
            error = "no sound named '" + name + "'";
            return nullptr;
        });
}

}  // namespace game::sounds
