/*
 * Mixes tones and noise into three sample buffers, filters or fades each one, and turns them into
 * clips under the names the header declares. InstallFrontendSounds registers them together as the
 * shared group "menus", built inside the callback it passes. Every recipe normalizes last, so the
 * final level does not depend on how the parts were mixed.
 */
#include "game/frontend/FrontendSounds.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"

namespace game {
namespace {

namespace synth = engine::synth;

// A short bright tick over a touch of noise: heard over music, gone before the next tap.
synth::Samples Click() {
    synth::Samples click = synth::Tone(synth::Wave::Triangle, 1800.0f, 0.06f, 0.8f);
    synth::MixInto(click, synth::NoiseBurst(0.015f, 11, 0.4f));
    synth::HighPass(click, 600.0f);
    synth::Decay(click, 0.012f);
    synth::Normalize(click, 0.7f);
    return click;
}

synth::Samples Footstep() {
    synth::Samples step = synth::NoiseBurst(0.12f, 23);
    synth::LowPass(step, 900.0f);
    // Mixed in after the low-pass, so the 900 Hz cut shapes the noise alone and the falling tone
    // keeps its full strength.
    synth::MixInto(step, synth::Sweep(synth::Wave::Sine, 120.0f, 60.0f, 0.1f, 0.6f));
    synth::Decay(step, 0.025f);
    synth::Normalize(step, 0.6f);
    return step;
}

synth::Samples Swoosh() {
    synth::Samples swoosh = synth::NoiseBurst(0.3f, 37);
    synth::LowPass(swoosh, 2500.0f);
    synth::Shape(swoosh, synth::Envelope{0.08f, 0.2f, 0.0f, 0.0f});
    synth::Normalize(swoosh, 0.6f);
    return swoosh;
}

}  // namespace

void InstallFrontendSounds(engine::World& world) {
    synth::AddShared(world.Assets(), "menus", [] {
        return synth::Clips{synth::ToClip(kClickSound, Click()), synth::ToClip(kFootstepSound, Footstep()),
                            synth::ToClip(kSwooshSound, Swoosh())};
    });
}

}  // namespace game
