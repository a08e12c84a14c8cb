#pragma once
// Records what a World sounds like with no device: a Mixer becomes its output and, at the end of
// every frame, renders that frame's real time into a wave file's samples. The mix is the one the
// device plays (the same mixer, buses and limiter), made frame by frame in step with the game, so
// a run with a fixed input gives the same samples every time.
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/WaveWriter.h"
#include "engine/core/Subsystem.h"

namespace engine {

class World;

class AudioCapture final : public Subsystem {
public:
    // Takes over the World's output from now until destroyed, when the null output comes back.
    explicit AudioCapture(World& world, Mixer::Settings settings = {});
    ~AudioCapture() override;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    void EndOfFrame() override;

    Mixer& Mix() { return *mixer; }
    const WaveWriter& Wave() const { return wave; }
    bool Save(const std::string& path, std::string& error) const { return wave.Save(path, error); }

private:
    World& world;
    Mixer* mixer;  // owned by the World's AudioSystem
    WaveWriter wave;
    double due = 0.0;  // output frames the frames so far have lasted
    std::vector<float> block;
};

}  // namespace engine
