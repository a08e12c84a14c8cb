/*
 * Synthesizes the weapon, explosion and impact sounds in code and registers them as named clips.
 * Small builders shape noise and tones with filters and decays, mix the layers and normalize last,
 * so the peak is set however many layers were added. MakeWeaponSounds calls them with the settings
 * for each clip, and AddWeaponSounds hands that function to the shared asset registration. Each
 * noise source takes an explicit seed.
 */
#include "game/weapons/WeaponSounds.h"

#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"
#include "game/sounds/MixLevels.h"

namespace game {

namespace {

namespace synth = engine::synth;
using synth::Samples;
using synth::Wave;

// A gunshot: a noise crack over a falling body thump. Bigger guns are longer, lower and duller.
Samples Shot(float seconds, float cutoff, float thumpHz, std::uint32_t seed, bool silenced) {
    Samples crack = synth::NoiseBurst(seconds, seed);
    // Silencing cuts the top end: a cutoff of 5000 becomes 1500.
    synth::LowPass(crack, silenced ? cutoff * 0.3f : cutoff);
    synth::Decay(crack, seconds * (silenced ? 0.08f : 0.15f));
    // The thump falls to three tenths of its pitch over most of the shot: for RifleShoot, from 160
    // to 48 Hz in 0.28 seconds.
    synth::MixInto(crack, synth::Sweep(Wave::Sine, thumpHz, thumpHz * 0.3f, seconds * 0.8f, silenced ? 0.3f : 0.8f));
    // Applied after the mix, so it fades the thump too; the crack has now been decayed twice and
    // dies away first.
    synth::Decay(crack, seconds * 0.3f);
    if (!silenced) synth::Saturate(crack, 2.0f);
    // Comes after the saturation, which alters the level, so the peak chosen here is the one the
    // clip keeps.
    synth::Normalize(crack, silenced ? sounds::kSilencedPeak : sounds::kBlastPeak);
    return crack;
}

// A short metallic tick: high-passed noise with a ringing tone.
Samples Click(float pitchHz, std::uint32_t seed, float gain = 1.0f) {
    Samples click = synth::NoiseBurst(0.04f, seed);
    synth::HighPass(click, 2000.0f);
    synth::Decay(click, 0.005f);
    // The ring is longer than the 0.04 second noise and decays more slowly, so the pitch is heard
    // after the tick.
    Samples ring = synth::Tone(Wave::Triangle, pitchHz, 0.06f, 0.4f);
    synth::Decay(ring, 0.012f);
    synth::MixInto(click, ring);
    // gain scales the final peak: EmptyClick passes 0.6 and peaks at 0.48.
    synth::Normalize(click, 0.8f * gain);
    return click;
}

// A magazine change: out, a pause, in, and for an empty gun the bolt pulled back at the end.
Samples Reload(bool empty, std::uint32_t seed) {
    // Uses up to four seeds, from seed to seed + 3, which is why the callers' seeds are four apart
    // (30, 34, 38).
    Samples out = Click(900.0f, seed);
    // The second click starts at 0.6 seconds, long after the first has ended, so this relies on
    // MixInto lengthening its target.
    synth::MixInto(out, Click(600.0f, seed + 1), 1.0f, 0.6f);
    if (empty) {
        // The bolt is two clicks, at 1.2 and 1.35 seconds, the second lower in pitch.
        synth::MixInto(out, Click(1400.0f, seed + 2), 0.9f, 1.2f);
        synth::MixInto(out, Click(1100.0f, seed + 3), 0.9f, 1.35f);
    }
    synth::Normalize(out, 0.8f);
    return out;
}

// Seconds stretches the noise, its decay and the falling sweep together: 1.8 gives a decay of
// 0.45, 2.4 gives 0.6. The sweep gets no decay of its own, so the low rumble outlasts the noise.
Samples Explosion(float seconds, std::uint32_t seed) {
    Samples boom = synth::NoiseBurst(seconds, seed);
    synth::LowPass(boom, 600.0f);
    synth::Decay(boom, seconds * 0.25f);
    synth::MixInto(boom, synth::Sweep(Wave::Sine, 90.0f, 25.0f, seconds, 0.9f));
    synth::Saturate(boom, 3.0f);
    synth::Normalize(boom, sounds::kBlastPeak);
    return boom;
}

// A filtered knock with an optional ring; a ringHz of zero or less leaves the ring out. The ring's
// decay is longer than the noise's: for GrenadeBounce, at 0.12 seconds, 0.036 against 0.024.
Samples Impact(float cutoff, float ringHz, float seconds, std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(seconds, seed);
    synth::LowPass(hit, cutoff);
    synth::Decay(hit, seconds * 0.2f);
    if (ringHz > 0.0f) {
        Samples ring = synth::Tone(Wave::Sine, ringHz, seconds, 0.5f);
        synth::Decay(ring, seconds * 0.3f);
        synth::MixInto(hit, ring);
    }
    synth::Normalize(hit, 0.7f);
    return hit;
}

// What a bullet sounds like on what it strikes: each surface its own kind of sound, so a hit on
// an enemy, a barrel, a wall or the ground is told apart without looking.

// Flesh: a dull wet thump, all low, over in a tenth of a second.
Samples FleshHit(std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(0.14f, seed);
    synth::LowPass(hit, 450.0f);
    synth::LowPass(hit, 700.0f);
    synth::Decay(hit, 0.025f);
    Samples body = synth::Sweep(Wave::Sine, 120.0f, 65.0f, 0.12f, 0.8f);
    synth::Decay(body, 0.03f);
    synth::MixInto(hit, body, 0.8f);
    // The two filters below leave a band of roughly 900 to 1600 Hz, above the thump, and the layer
    // enters 8 milliseconds late so the thump leads.
    Samples squelch = synth::NoiseBurst(0.05f, seed + 1, 0.4f);
    synth::HighPass(squelch, 900.0f);
    synth::LowPass(squelch, 1600.0f);
    synth::Decay(squelch, 0.012f);
    synth::MixInto(hit, squelch, 1.0f, 0.008f);
    synth::Normalize(hit, 0.7f);
    return hit;
}

// Metal: a click and a bright ring of partials no instrument would tune, fading over a third of
// a second.
Samples MetalHit(std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(0.004f, seed);
    synth::HighPass(hit, 3000.0f);
    // Each entry is pitch, level and decay. The pitches are not whole multiples of the lowest,
    // 1240, and higher ones fade sooner, so the ring darkens as it dies.
    for (auto [hz, level, halfLife] : {std::tuple{1870.0f, 0.5f, 0.07f}, std::tuple{2990.0f, 0.35f, 0.05f},
                                       std::tuple{4420.0f, 0.25f, 0.03f}, std::tuple{1240.0f, 0.2f, 0.09f}}) {
        Samples ring = synth::Tone(Wave::Sine, hz, 0.4f, level);
        synth::Decay(ring, halfLife);
        synth::MixInto(hit, ring);
    }
    synth::Normalize(hit, 0.65f);
    return hit;
}

// Stone: a hard, bright crack, then grit falling.
Samples StoneHit(std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(0.05f, seed);
    synth::HighPass(hit, 1500.0f);
    synth::LowPass(hit, 6500.0f);
    synth::Decay(hit, 0.006f);
    Samples body = synth::NoiseBurst(0.08f, seed + 1);
    synth::HighPass(body, 350.0f);
    synth::LowPass(body, 1500.0f);
    synth::Decay(body, 0.015f);
    synth::MixInto(hit, body, 0.7f);
    for (float at : {0.035f, 0.06f, 0.09f, 0.125f}) {
        // The start time is folded into the seed so each grain has its own noise: with a seed of
        // 56, the grain at 0.035 seconds uses 56 + 2 + 35 = 93.
        Samples grit = synth::NoiseBurst(0.01f, seed + 2 + static_cast<std::uint32_t>(at * 1000.0f), 0.25f);
        synth::HighPass(grit, 2500.0f);
        synth::Decay(grit, 0.002f);
        synth::MixInto(hit, grit, 1.0f, at);
    }
    synth::Normalize(hit, 0.7f);
    return hit;
}

// Ground: a soft thud and a spray of dirt.
Samples GroundHit(std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(0.2f, seed);
    synth::LowPass(hit, 320.0f);
    synth::Decay(hit, 0.03f);
    Samples spray = synth::NoiseBurst(0.2f, seed + 1, 0.35f);
    synth::HighPass(spray, 2200.0f);
    // With a sustain of zero the spray dies out by itself, and its short attack keeps it from
    // sounding like a second thud.
    synth::Shape(spray, {.attack = 0.01f, .decay = 0.15f, .sustain = 0.0f});
    synth::MixInto(hit, spray, 1.0f, 0.01f);
    synth::Normalize(hit, 0.65f);
    return hit;
}

// Wood: a hollow knock.
Samples WoodHit(std::uint32_t seed) {
    Samples hit = synth::NoiseBurst(0.01f, seed);
    synth::LowPass(hit, 3000.0f);
    // The lower tone is both louder and slower to fade, which leaves the knock its hollow pitch.
    for (auto [hz, level, halfLife] : {std::tuple{430.0f, 0.6f, 0.025f}, std::tuple{990.0f, 0.3f, 0.012f}}) {
        Samples ring = synth::Tone(Wave::Triangle, hz, 0.15f, level);
        synth::Decay(ring, halfLife);
        synth::MixInto(hit, ring);
    }
    synth::Normalize(hit, 0.7f);
    return hit;
}

// The names given here are the keys the clips are looked up by, so renaming one means changing its
// users as well.
synth::Clips MakeWeaponSounds() {
    synth::Clips clips;
    auto add = [&](const std::string& name, Samples samples) {
        clips.push_back(synth::ToClip(name, std::move(samples)));
    };

    // A silenced variant keeps its gun's cutoff and thump pitch and changes the length, the seed
    // and the flag; Shot does the rest.
    add("RifleShoot", Shot(0.35f, 5000.0f, 160.0f, 11, false));
    add("RifleShootSilenced", Shot(0.2f, 5000.0f, 160.0f, 12, true));
    add("HandgunShoot", Shot(0.3f, 6000.0f, 200.0f, 13, false));
    add("HandgunShootSilenced", Shot(0.18f, 6000.0f, 200.0f, 14, true));
    add("ShotgunShoot", Shot(0.6f, 3000.0f, 110.0f, 15, false));
    add("SniperShoot", Shot(0.8f, 4000.0f, 90.0f, 16, false));
    add("SniperShootSilenced", Shot(0.3f, 4000.0f, 90.0f, 17, true));
    add("BoltActionShoot", Shot(0.9f, 3500.0f, 80.0f, 18, false));
    add("BoltActionShootSilenced", Shot(0.35f, 3500.0f, 80.0f, 19, true));
    {
        // The launcher's falling tone is the main layer, with a quieter, silenced shot for its
        // attack. Both parts are already finished sounds, so their sum is normalized again.
        Samples thoomp = synth::Sweep(Wave::Sine, 180.0f, 60.0f, 0.3f, 0.9f);
        synth::MixInto(thoomp, Shot(0.25f, 1200.0f, 120.0f, 20, true), 0.6f);
        synth::Normalize(thoomp, sounds::kBlastPeak);
        add("GrenadeLauncherShoot", std::move(thoomp));
        Samples whoosh = synth::NoiseBurst(1.0f, 21);
        synth::LowPass(whoosh, 1500.0f);
        // Shaped before the shot is mixed in, so the envelope acts on the rush of noise alone and
        // the shot keeps its sharp start.
        synth::Shape(whoosh, {0.02f, 0.3f, 0.4f, 0.5f});
        synth::MixInto(whoosh, Shot(0.3f, 2500.0f, 100.0f, 22, false), 0.8f);
        synth::Normalize(whoosh, sounds::kBlastPeak);
        add("RocketLauncherShoot", std::move(whoosh));
    }
    add("ReloadAmmoLeft", Reload(false, 30));
    add("ReloadOutOfAmmo", Reload(true, 34));
    add("LauncherReload", Reload(true, 38));
    add("EmptyClick", Click(2200.0f, 42, 0.6f));
    add("Aim", Click(500.0f, 43, 0.5f));
    // The pitch rises on taking out and falls on holstering, with the same two clicks in reverse
    // order.
    add("TakeOut", synth::Concat(Click(700.0f, 44), Click(1000.0f, 45)));
    add("Holster", synth::Concat(Click(1000.0f, 46), Click(700.0f, 47)));
    add("CasingDrop", synth::Repeat(Click(3200.0f, 48, 0.4f), 3, 0.06f));
    add("GrenadeBounce", Impact(900.0f, 420.0f, 0.12f, 50));
    add("Explosion", Explosion(1.8f, 51));
    add("GasTankExplosion", Explosion(2.4f, 52));
    // These five Impact names must stay the ones SurfaceSound returns, or PlaySurfaceHit finds no
    // clip and plays nothing.
    add("ImpactBlood", FleshHit(53));
    add("ImpactMetal", MetalHit(54));
    add("ImpactDirt", GroundHit(55));
    add("ImpactConcrete", StoneHit(56));
    add("ImpactWood", WoodHit(59));
    {
        // No decay is applied, so unlike the impacts the flame holds its level for the full two
        // seconds; the low saw tone has the same length as the noise.
        Samples flame = synth::NoiseBurst(2.0f, 57, 0.8f);
        synth::LowPass(flame, 800.0f);
        synth::MixInto(flame, synth::Tone(Wave::Saw, 55.0f, 2.0f, 0.15f));
        synth::Normalize(flame, 0.7f);
        add("GasTankFlame", std::move(flame));
    }
    add("GasTankBump", Impact(500.0f, 180.0f, 0.2f, 58));
    return clips;
}

}  // namespace

// Most of a World's start was this synthesis: it runs once per process.
void AddWeaponSounds(engine::World& world) { synth::AddShared(world.Assets(), "weapons", MakeWeaponSounds); }

}  // namespace game
