#include "game/hud/HudSounds.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

namespace game {

namespace {

namespace synth = engine::synth;

// A dry, high tick: short enough that a shotgun's pellets or a rifle's burst never blur it.
synth::Samples HitTick() {
    synth::Samples tick = synth::Tone(synth::Wave::Triangle, 2600.0f, 0.05f, 0.8f);
    synth::MixInto(tick, synth::NoiseBurst(0.01f, 71, 0.3f));
    synth::HighPass(tick, 1200.0f);
    synth::Decay(tick, 0.01f);
    synth::Normalize(tick, 0.55f);
    return tick;
}

// Lower and longer than the tick, with a second, higher ring: a kill reads apart from a hit.
synth::Samples KillChime() {
    synth::Samples chime = synth::Tone(synth::Wave::Triangle, 880.0f, 0.2f, 0.7f);
    synth::Decay(chime, 0.05f);
    synth::Samples ring = synth::Tone(synth::Wave::Sine, 1760.0f, 0.16f, 0.5f);
    synth::Decay(ring, 0.04f);
    synth::MixInto(chime, ring, 1.0f, 0.04f);
    synth::MixInto(chime, synth::NoiseBurst(0.015f, 73, 0.4f));
    synth::Normalize(chime, 0.6f);
    return chime;
}

}  // namespace

void AddHudSounds(engine::AssetDatabase& assets) {
    synth::AddShared(assets, "hud", [] {
        return synth::Clips{synth::ToClip(kHitMarkerSound, HitTick()), synth::ToClip(kKillMarkerSound, KillChime())};
    });
}

}  // namespace game
