#pragma once
// The sound service: audio sources, the listener and the mixer output.
//
// Sources advance in game time after LateUpdate; each frame the output gets every sounding
// voice's parameters and position and the listener's pose. Headless it is a NullAudioOutput,
// whose event log tests read; the client swaps in the device with SetOutput.
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Subsystem.h"

namespace engine {

class AudioListener;
class AudioSource;
class World;

class AudioSystem final : public Subsystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    AudioOutput& Output() { return *output; }
    // Live voices move to the new output where they are; null brings back a fresh null output.
    void SetOutput(std::unique_ptr<AudioOutput> next);
    // The null output's log; null while another output is set.
    const NullAudioOutput* EventLog() const { return nullOutput; }
    // Its events, or none while another output is set.
    NullAudioOutput::EventView Events() const;

    // The player's bus gains (from the settings); kept across output swaps.
    void SetBusVolumes(const BusVolumes& volumes);
    const BusVolumes& Volumes() const { return volumes; }

    // The listener voices are heard from: the first live one; null when the scene has none.
    const AudioListener* Listener() const { return listeners.empty() ? nullptr : listeners.front(); }
    std::span<AudioSource* const> Sources() const { return sources; }  // live ones, in the order they came on

    void AfterLateUpdate(float dt) override;

    // For the components: kept while live.
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

private:
    World& world;
    std::unique_ptr<AudioOutput> output;
    NullAudioOutput* nullOutput = nullptr;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    BusVolumes volumes;
    bool frozen = false;
    bool warnedListeners = false;
};

}  // namespace engine
