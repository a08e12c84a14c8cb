#pragma once
// The audio device behind the engine's mixer interface, through OpenAL Soft.
//
// The AudioSystem decides in game time when voices start, pause and end; this plays them on
// the device, each at its position relative to the listener, at its pitch times the time scale
// so a voice ends on the device when it ends in the game.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace client {

class OpenAlOutput final : public engine::AudioOutput {
public:
    // Null, with `error` set, when there is no device or no context can be made.
    static std::unique_ptr<OpenAlOutput> Open(std::function<float()> timeScale, std::string& error);
    ~OpenAlOutput() override;

    engine::VoiceId Play(const engine::AudioClip& clip, const engine::VoiceParams& params) override;
    void Stop(engine::VoiceId voice) override;
    void End(engine::VoiceId voice) override;
    void Pause(engine::VoiceId voice) override;
    void Resume(engine::VoiceId voice) override;
    void SetParams(engine::VoiceId voice, const engine::VoiceParams& params) override;
    bool IsPlaying(engine::VoiceId voice) const override;
    void SetListener(const engine::ListenerPose& pose) override;
    void SetFrozen(bool frozen) override;
    void SetBusVolumes(const engine::BusVolumes& volumes) override;

    std::string DeviceName() const;

private:
    struct Voice {
        unsigned source = 0;
        std::uint32_t generation = 0;
        bool used = false;
        bool paused = false;
        float volume = 1.0f;  // the voice's own, before its bus
        engine::AudioBus bus = engine::AudioBus::Effects;
    };
    OpenAlOutput() = default;
    Voice* Find(engine::VoiceId id);
    const Voice* Find(engine::VoiceId id) const;
    unsigned Buffer(const engine::AudioClip& clip);
    void Apply(Voice& voice, const engine::VoiceParams& params);
    void Release(Voice& voice);

    void* device = nullptr;   // ALCdevice, kept out of this header
    void* context = nullptr;  // ALCcontext
    std::function<float()> timeScale;
    std::vector<Voice> voices;  // slot i + 1
    struct CachedBuffer {
        unsigned buffer = 0;
        std::size_t frames = 0;
    };
    std::unordered_map<const engine::AudioClip*, CachedBuffer> buffers;
    bool frozen = false;
    engine::BusVolumes busVolumes;
};

}  // namespace client
