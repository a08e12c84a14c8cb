#pragma once
// The audio device behind the engine's mixer interface, through OpenAL Soft.
//
// The engine's Mixer makes the mix (every voice at its pitch and place, the buses, the master
// limiter); OpenAL plays it as one stereo stream at the device's own rate, so what the device
// plays is what a capture records. A feeder thread keeps the stream a few blocks ahead; the web
// build, which has no threads, tops it up once a frame instead.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/Mixer.h"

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
    void FrameDone() override;

    std::string DeviceName() const;
    int SampleRate() const { return mixer ? mixer->SampleRate() : 0; }

private:
#ifdef __EMSCRIPTEN__
    static constexpr int kBlockFrames = 2048;  // a frame late in the browser must not empty the stream
#else
    static constexpr int kBlockFrames = 512;
#endif
    static constexpr std::size_t kBlocks = 4;

    OpenAlOutput() = default;
    void Fill(unsigned buffer);
    void Feed();  // refills the blocks the device has played, and restarts it after a gap

    void* device = nullptr;   // ALCdevice, kept out of this header
    void* context = nullptr;  // ALCcontext
    std::unique_ptr<engine::Mixer> mixer;
    unsigned source = 0;
    std::array<unsigned, kBlocks> blocks{};
    std::vector<float> mix;
    std::vector<std::int16_t> pcm;
#ifndef __EMSCRIPTEN__
    std::thread feeder;
    std::atomic<bool> feeding{false};
#endif
};

}  // namespace client
