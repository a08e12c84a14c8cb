#pragma once
// The sound service: audio sources, the listener and the mixer output.
//
// Sources advance in game time after LateUpdate; each frame the output gets every sounding
// voice's parameters and position and the listener's pose. Headless it is a NullAudioOutput,
// whose event log tests read; the client swaps in the device with SetOutput.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Subsystem.h"
#include "engine/math/Math.h"

namespace engine {

class AudioClip;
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

    // Sounds no object owns: the music and ambience beds, and sounds at a point (what a bullet
    // struck). They go through the output and its buses as a source's voices do, but no scene
    // object holds them, so they are no part of the World's state. A loop is flat and runs on
    // real time, through pauses and slow motion; a point sound is positional and heard out in
    // game time.
    static constexpr std::string_view kOwnVoices = "(audio system)";  // the source its voices are logged as
    struct LoopId {
        std::uint32_t slot = 0;  // 0 is none
        std::uint32_t generation = 0;
        explicit operator bool() const { return slot != 0; }
    };
    LoopId PlayLoop(std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume);
    void SetLoopVolume(LoopId loop, float volume);  // 0..1, at once: the caller fades
    void StopLoop(LoopId loop);
    bool IsLooping(LoopId loop) const;
    static constexpr std::size_t kMaxPointSounds = 16;  // one more cuts the oldest
    void PlayAt(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume, float minDistance = 1.0f);
    std::size_t PointSoundsPlaying() const { return points.size(); }

    void AfterLateUpdate(float dt) override;

    // For the components: kept while live.
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

private:
    struct Loop {
        std::shared_ptr<const AudioClip> clip;
        VoiceId voice;
        AudioBus bus = AudioBus::Effects;
        float volume = 1.0f;
        double position = 0.0;  // seconds into the clip
        std::uint32_t generation = 0;
        bool used = false;
    };
    struct Point {
        std::shared_ptr<const AudioClip> clip;
        VoiceId voice;
        Vec3 position{0.0f};
        float volume = 1.0f;
        float minDistance = 1.0f;
        double elapsed = 0.0;  // seconds of game time heard
        std::uint64_t startFrame = 0;
    };
    VoiceParams LoopParams(const Loop& loop) const;
    VoiceParams PointParams(const Point& point) const;
    Loop* FindLoop(LoopId id);
    const Loop* FindLoop(LoopId id) const;
    void AdvanceServiceVoices(float dt);

    World& world;
    std::unique_ptr<AudioOutput> output;
    NullAudioOutput* nullOutput = nullptr;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<Loop> loops;    // slot i + 1
    std::vector<Point> points;  // oldest first
    BusVolumes volumes;
    bool frozen = false;
    bool warnedListeners = false;
};

}  // namespace engine
