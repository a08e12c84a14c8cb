#include "game/player/PlayerSounds.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"

namespace game {

namespace {

namespace synth = engine::synth;

// One footfall: a dull thud of filtered noise with a short scuff on top.
synth::Samples Footfall(std::uint32_t seed, float weight) {
    synth::Samples thud = synth::NoiseBurst(0.12f, seed);
    synth::LowPass(thud, 350.0f);
    synth::Decay(thud, 0.025f);
    synth::Samples scuff = synth::NoiseBurst(0.05f, seed + 1, 0.3f);
    synth::HighPass(scuff, 2500.0f);
    synth::Decay(scuff, 0.01f);
    synth::MixInto(thud, scuff);
    synth::Normalize(thud, weight);
    return thud;
}

// Two footfalls, left and right, in a loop of `period` seconds; a loop must not click at its seam,
// so each step fits well inside its half.
synth::Samples Steps(float period, std::uint32_t seed, float weight) {
    synth::Samples loop = synth::Silence(period);
    synth::MixInto(loop, Footfall(seed, weight));
    synth::MixInto(loop, Footfall(seed + 10, weight * 0.9f), 1.0f, period * 0.5f);
    loop.resize(static_cast<std::size_t>(period * synth::kSampleRate));
    return loop;
}

synth::Samples Hurt() {
    synth::Samples grunt = synth::Sweep(synth::Wave::Saw, 240.0f, 110.0f, 0.35f, 0.6f);
    synth::LowPass(grunt, 900.0f);
    synth::Samples breath = synth::NoiseBurst(0.3f, 77, 0.25f);
    synth::LowPass(breath, 1800.0f);
    synth::MixInto(grunt, breath);
    synth::Shape(grunt, {0.01f, 0.1f, 0.5f, 0.15f});
    synth::Saturate(grunt, 1.5f);
    synth::Normalize(grunt);
    return grunt;
}

}  // namespace

void AddPlayerSounds(engine::World& world) {
    synth::AddShared(world.Assets(), "player", [] {
        return synth::Clips{synth::ToClip(kPlayerHurtClip, Hurt()),
                            synth::ToClip(kPlayerWalkClip, Steps(1.0f, 11, 0.6f)),
                            synth::ToClip(kPlayerRunClip, Steps(0.6f, 31, 0.8f))};
    });
}

}  // namespace game
