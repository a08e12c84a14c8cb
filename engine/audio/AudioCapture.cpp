/*
 * Turns the frame time of a World into recorded audio by installing a mixer as its output and
 * pulling samples from it at every frame's end.
 */
#include "engine/audio/AudioCapture.h"

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

AudioCapture::AudioCapture(World& w, Mixer::Settings settings)
    : world(w), mixer(nullptr), wave(settings.sampleRate, 2) {
    if (!settings.timeScale) settings.timeScale = [&w] { return w.Time().timeScale; };
    auto owned = std::make_unique<Mixer>(std::move(settings));
    mixer = owned.get();
    world.Audio().SetOutput(std::move(owned));
    world.AddSubsystem(*this);
}

AudioCapture::~AudioCapture() {
    world.RemoveSubsystem(*this);
    // An output installed since then stays in place; only this object's mixer is removed.
    if (&world.Audio().Output() == mixer) world.Audio().SetOutput(nullptr);
}

void AudioCapture::EndOfFrame() {
    due += static_cast<double>(world.Time().unscaledDeltaTime) * mixer->SampleRate();
    // Rounding the running total keeps fractions from drifting: at 333.33 frames per step it
    // renders 333, 334, 333.
    const auto frames = static_cast<long long>(std::llround(due)) - static_cast<long long>(wave.FrameCount());
    if (frames <= 0) return;
    block.resize(static_cast<std::size_t>(frames) * 2);
    mixer->Render(block);
    wave.Append(block);
}

}  // namespace engine
