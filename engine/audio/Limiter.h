#pragma once
// A look-ahead peak limiter for the master bus.
//
// The mix comes out `lookAhead` seconds late, so the gain is already down when a peak arrives: it
// falls in a straight line over the look-ahead to just what the loudest frame in view needs, and
// recovers with `release`. No sample leaves above the ceiling, and none is clipped flat.
#include <span>
#include <vector>

namespace engine {

class Limiter {
public:
    struct Settings {
        float ceiling = 0.841f;    // linear peak no sample leaves above (0.841 is -1.5 dBFS)
        float lookAhead = 0.005f;  // seconds the gain sees ahead (the latency it adds)
        float release = 0.15f;     // seconds, the time constant of the recovery
    };

    Limiter(int sampleRate, int channels, Settings settings);

    // In place: frames interleaved by channel go in, the frames `Latency()` earlier come out.
    void Process(std::span<float> samples);
    int Latency() const { return delay; }                    // frames
    float Gain() const { return static_cast<float>(gain); }  // the last frame's (1: untouched)
    const Settings& Config() const { return settings; }

private:
    Settings settings;
    int channels;
    int delay;                   // look-ahead in frames
    int window;                  // delay + 1: frames the minimum and the average run over
    double releaseStep;          // share of the way back to 1 per frame
    std::vector<float> delayed;  // ring of `window` frames of input
    std::vector<float> needs;    // ring: the gain each of those frames needs
    std::vector<double> held;    // ring: the released minimum, averaged into the gain
    std::vector<int> minQueue;   // ring indices of a falling run of needs (the sliding minimum)
    int queueHead = 0, queueSize = 0;
    long long frame = 0;
    double heldSum;
    double released = 1.0;
    double gain = 1.0;
};

}  // namespace engine
