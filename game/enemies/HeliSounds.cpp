#include "game/enemies/HeliSounds.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

namespace game {

void AddHeliSounds(engine::AssetDatabase& assets) {
    namespace synth = engine::synth;
    synth::AddShared(assets, "helicopter", [] {
        // One blade pass: a dull thud of noise. Eight passes with even gaps make exactly one
        // second, so the clip loops without a seam; a low engine hum runs under it.
        synth::Samples blade = synth::NoiseBurst(0.06f, 29);
        synth::LowPass(blade, 380.0f);
        synth::Decay(blade, 0.018f);
        synth::Samples rotor = synth::Repeat(blade, 8, 0.065f);
        synth::MixInto(rotor, synth::Tone(synth::Wave::Saw, 55.0f, 1.0f, 0.12f));
        synth::LowPass(rotor, 900.0f);
        synth::Normalize(rotor, 0.8f);
        return synth::Clips{synth::ToClip("HeliRotor", std::move(rotor))};
    });
}

}  // namespace game
