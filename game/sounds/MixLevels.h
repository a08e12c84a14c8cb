#pragma once
// How loud the kinds of sound are made against one another: the mix's balance in one place.
// Clips are normalised to these peaks when synthesized; the soundtrack's beds take their levels
// from game/sounds/Soundtrack.h, and the master bus limits the sum (engine/audio/Mixer.h).
namespace game::sounds {

// Gunshots and explosions, 4 dB under the 0.9 most effects peak at: they were the loudest by far
// and buried everything else.
inline constexpr float kBlastPeak = 0.9f * 0.631f;
// A silenced shot, as far under an open one as it was.
inline constexpr float kSilencedPeak = kBlastPeak * 0.5f / 0.9f;

}  // namespace game::sounds
