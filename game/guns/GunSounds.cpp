/*
 * Synthesises the two guns' shot clips and adds them to the asset database as one shared group,
 * "guns". Both come from the same recipe, with the heavier gun given a longer, duller and lower
 * sound.
 */
#include "game/guns/GunSounds.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "game/sounds/MixLevels.h"

namespace game {

namespace {

namespace synth = engine::synth;

// A crack of filtered noise over a falling thump; the cutoff and pitch set the gun's weight.
synth::Samples Shot(float seconds, float cutoffHz, float thumpFromHz, float thumpToHz, std::uint32_t seed) {
    synth::Samples shot = synth::NoiseBurst(seconds, seed);
    synth::LowPass(shot, cutoffHz);
    synth::Decay(shot, seconds * 0.15f);
    // The thump lasts 0.8 of the shot, 0.2 s of 0.25 s, so it ends inside the noise it is mixed
    // into.
    synth::Samples thump = synth::Sweep(synth::Wave::Sine, thumpFromHz, thumpToHz, seconds * 0.8f, 0.8f);
    synth::Decay(thump, seconds * 0.25f);
    synth::MixInto(shot, thump);
    synth::Saturate(shot, 1.5f);
    // Comes last because mixing and saturation both change the peak.
    synth::Normalize(shot, sounds::kBlastPeak);
    return shot;
}

}  // namespace

void AddGunSounds(engine::AssetDatabase& assets) {
    synth::AddShared(assets, "guns", [] {
        return synth::Clips{synth::ToClip("TurretShot", Shot(0.25f, 3200.0f, 180.0f, 60.0f, 41)),
                            synth::ToClip("HeavyMachingunShot", Shot(0.35f, 1800.0f, 120.0f, 40.0f, 43))};
    });
}

}  // namespace game
