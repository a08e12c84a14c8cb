#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int sampleRate, int channelCount, Settings s)
    : settings(s),
      channels(std::max(channelCount, 1)),
      delay(std::max(0, static_cast<int>(std::lround(std::max(s.lookAhead, 0.0f) * static_cast<float>(sampleRate))))),
      window(delay + 1),
      releaseStep(1.0 - std::exp(-1.0 / (static_cast<double>(std::max(s.release, 1e-4f)) * std::max(sampleRate, 1)))),
      delayed(static_cast<std::size_t>(window * channels), 0.0f),
      needs(static_cast<std::size_t>(window), 1.0f),
      held(static_cast<std::size_t>(window), 1.0),
      minQueue(static_cast<std::size_t>(window), 0),
      heldSum(window) {
    settings.ceiling = std::max(settings.ceiling, 1e-6f);
}

void Limiter::Process(std::span<float> samples) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const auto ch = static_cast<std::size_t>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        float* x = samples.data() + f * ch;
        const int slot = static_cast<int>(frame % window);
        float peak = 0.0f;
        for (std::size_t c = 0; c < ch; ++c) {
            peak = std::max(peak, std::abs(x[c]));
            delayed[static_cast<std::size_t>(slot) * ch + c] = x[c];
        }
        const float need = peak > settings.ceiling ? settings.ceiling / peak : 1.0f;
        needs[static_cast<std::size_t>(slot)] = need;

        // The smallest need of the frames in view: a queue of slots whose needs rise from its head.
        // The frame leaving the view is the one `window` frames back: the slot about to be reused.
        if (queueSize > 0 && minQueue[static_cast<std::size_t>(queueHead)] == slot) {
            queueHead = (queueHead + 1) % window;
            --queueSize;
        }
        while (queueSize > 0) {
            const int back = (queueHead + queueSize - 1) % window;
            if (needs[static_cast<std::size_t>(minQueue[static_cast<std::size_t>(back)])] < need) break;
            --queueSize;
        }
        minQueue[static_cast<std::size_t>((queueHead + queueSize) % window)] = slot;
        ++queueSize;
        const double lowest = needs[static_cast<std::size_t>(minQueue[static_cast<std::size_t>(queueHead)])];

        // Down at once to the lowest, back up slowly; averaged over the view, so every value in
        // the average already allows for the frame that goes out now.
        released = std::min(lowest, released + (1.0 - released) * releaseStep);
        heldSum += released - held[static_cast<std::size_t>(slot)];
        held[static_cast<std::size_t>(slot)] = released;

        const int out = (slot + 1) % window;  // the frame `delay` back
        gain = std::min(heldSum / window, static_cast<double>(needs[static_cast<std::size_t>(out)]));
        for (std::size_t c = 0; c < ch; ++c)
            x[c] = static_cast<float>(delayed[static_cast<std::size_t>(out) * ch + c] * gain);
        ++frame;
    }
}

}  // namespace engine
