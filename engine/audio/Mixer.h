#pragma once
// The software mix: what the sound device plays and a capture records.
//
// Every voice is resampled to the output rate at its pitch (times the game's time scale, so it
// ends when it ends in game time), given the listener's distance gain and pan, put through its
// bus and summed; the sum goes through the master gain and a look-ahead limiter, so the mix never
// clips and no sample reaches full scale. The game thread sends what the AudioSystem decides;
// Render may run on another thread (the device's feeder): every call takes the mixer's lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/Limiter.h"

namespace engine {

class Mixer final : public AudioOutput {
public:
    struct Settings {
        int sampleRate = 44100;            // of the stereo output
        float masterGain = 0.5f;           // on the sum before the limiter: room for many voices at once
        Limiter::Settings limiter;         // the master bus's ceiling and timing
        std::function<float()> timeScale;  // the game's, read on the game thread; none is 1
    };
    static constexpr std::size_t kMaxVoices = 96;  // a voice cut or let go may still sound out
    static constexpr float kFadeSeconds = 0.004f;  // gain changes glide over this, so none clicks

    explicit Mixer(Settings settings);
    ~Mixer() override;

    VoiceId Play(const AudioClip& clip, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void End(VoiceId voice) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetListener(const ListenerPose& pose) override;
    void SetFrozen(bool frozen) override;
    void SetBusVolumes(const BusVolumes& volumes) override;

    // The next frames of the mix, interleaved left and right, each sample within the ceiling.
    void Render(std::span<float> stereo);
    int SampleRate() const { return settings.sampleRate; }
    std::uint64_t FramesRendered() const;
    int VoicesSounding() const;

    // Where each voice begins in the output, kept while asked for: tests and captures find the
    // sounds in the mix by it.
    struct Start {
        std::string clip;
        AudioBus bus;
        std::uint64_t frame;  // the first output frame it sounds in
    };
    void KeepStarts(bool keep);
    std::vector<Start> TakeStarts();

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        std::uint32_t generation = 0;
        bool used = false;      // the game holds it
        bool sounding = false;  // the mix still renders it (a voice let go plays out, a cut one fades)
        bool paused = false;
        bool fading = false;              // cut: glides to silence, then stops sounding
        double position = 0.0;            // in clip frames
        double rate = 1.0;                // clip frames per output frame at pitch 1
        float pitch = 1.0f;               // times the time scale when the game sent it
        float left = 0.0f, right = 0.0f;  // gains now, gliding to the targets
        bool started = false;             // rendered once: its first gains are taken without a glide
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    void Take(Voice& voice, const VoiceParams& params);
    void Targets(const Voice& voice, float& left, float& right) const;
    void Mix(Voice& voice, std::span<float> out);

    Settings settings;
    mutable std::mutex lock;
    std::vector<Voice> voices;  // slot i + 1
    ListenerPose listener;
    BusVolumes busVolumes;
    bool frozen = false;
    Limiter limiter;
    float glide;  // share of the way to a target gain per frame
    std::uint64_t rendered = 0;
    bool keepStarts = false;
    std::vector<Start> starts;
};

}  // namespace engine
