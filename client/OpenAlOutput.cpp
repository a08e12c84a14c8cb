/*
 * Plays the engine mixer's stereo output as one endless OpenAL stream made of a few small blocks.
 * Open makes the device, context, mixer and source in that order, fills and queues every block,
 * then starts playback. From then on Feed takes back the blocks the source has finished, has Fill
 * render the next stretch of the mix into them and queues them again. A thread calls Feed in
 * native builds, FrameDone does in the web build. The voice, listener and bus calls go to the
 * mixer and touch no OpenAL state.
 */
#include "client/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace client {

// Each handle is stored in `out` before it is checked, so an early return leaves the destructor to
// release whatever was made so far.
std::unique_ptr<OpenAlOutput> OpenAlOutput::Open(std::function<float()> timeScale, std::string& error) {
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput());
    ALCdevice* device = alcOpenDevice(nullptr);
    out->device = device;
    if (!device) {
        error = "no audio device could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    out->context = context;
    if (!context || !alcMakeContextCurrent(context)) {
        error = "the audio device gave no context";
        return nullptr;  // the destructor closes the device
    }
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    engine::Mixer::Settings settings;
    settings.sampleRate = rate > 0 ? rate : 44100;  // at the device's rate: no resampling after the limiter
    settings.timeScale = std::move(timeScale);
    out->mixer = std::make_unique<engine::Mixer>(std::move(settings));

    alGenSources(1, &out->source);
    alGenBuffers(static_cast<ALsizei>(kBlocks), out->blocks.data());
    if (alGetError() != AL_NO_ERROR) {
        error = "the audio device gave no stream to play into";
        return nullptr;
    }
    // The mix is already placed and levelled: the stream goes to the speakers as it is.
    alSourcei(out->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(out->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(out->source, AL_GAIN, 1.0f);
#ifdef AL_DIRECT_CHANNELS_SOFT
    if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(out->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
#endif
    out->mix.resize(2 * kBlockFrames);
    out->pcm.resize(2 * kBlockFrames);
    // The queue is full before playback starts: 4 blocks of 512 frames at 48000 Hz are about 43 ms
    // of sound in hand.
    for (ALuint block : out->blocks) out->Fill(block);
    alSourceQueueBuffers(out->source, static_cast<ALsizei>(kBlocks), out->blocks.data());
    alSourcePlay(out->source);
    if (alGetError() != AL_NO_ERROR) {
        error = "the audio device would not play the stream";
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    // Set before the thread starts, or its loop could see false and end at once.
    out->feeding = true;
    OpenAlOutput* self = out.get();
    out->feeder = std::thread([self] {
        // A quarter of a block between looks: the device never waits on the mix.
        const auto nap = std::chrono::microseconds(250000LL * kBlockFrames / self->mixer->SampleRate());
        while (self->feeding.load(std::memory_order_relaxed)) {
            self->Feed();
            // At 48000 Hz the nap is 250000 * 512 / 48000 = 2666 microseconds, while a block lasts
            // about 10.7 ms.
            std::this_thread::sleep_for(nap);
        }
    });
#endif
    return out;
}

OpenAlOutput::~OpenAlOutput() {
#ifndef __EMSCRIPTEN__
    // The thread uses the mixer, the source and the blocks, so it has to be joined before any of
    // them goes.
    feeding = false;
    if (feeder.joinable()) feeder.join();
#endif
    if (context) {
        if (source) {
            alSourceStop(source);
            // Detaches the queued blocks: OpenAL refuses to delete a buffer that a source still
            // holds.
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        if (blocks[0]) alDeleteBuffers(static_cast<ALsizei>(kBlocks), blocks.data());
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context));
    }
    if (device) alcCloseDevice(static_cast<ALCdevice*>(device));
}

std::string OpenAlOutput::DeviceName() const {
    const ALCchar* name = device ? alcGetString(static_cast<ALCdevice*>(device), ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

void OpenAlOutput::Fill(unsigned buffer) {
    mixer->Render(mix);
    // The limiter keeps every sample under full scale, so the conversion never clips.
    std::transform(mix.begin(), mix.end(), pcm.begin(), [](float s) {
        // Scaling by 32767 keeps both ends inside 16 bits: 1 becomes 32767, -1 becomes -32767, and
        // 0.5 rounds to 16384.
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 mixer->SampleRate());
}

void OpenAlOutput::Feed() {
    ALint played = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
    for (; played > 0; --played) {
        ALuint block = 0;
        // Blocks come back oldest first and are queued again at the end, so the sound stays in
        // order.
        alSourceUnqueueBuffers(source, 1, &block);
        Fill(block);
        alSourceQueueBuffers(source, 1, &block);
    }
    ALint state = AL_PLAYING;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);  // ran dry (a long stall): start again
}

void OpenAlOutput::FrameDone() {
#ifdef __EMSCRIPTEN__
    Feed();
#endif
}

engine::VoiceId OpenAlOutput::Play(const engine::AudioClip& clip, const engine::VoiceParams& params) {
    return mixer->Play(clip, params);
}
void OpenAlOutput::Stop(engine::VoiceId voice) { mixer->Stop(voice); }
void OpenAlOutput::End(engine::VoiceId voice) { mixer->End(voice); }
void OpenAlOutput::Pause(engine::VoiceId voice) { mixer->Pause(voice); }
void OpenAlOutput::Resume(engine::VoiceId voice) { mixer->Resume(voice); }
void OpenAlOutput::SetParams(engine::VoiceId voice, const engine::VoiceParams& params) {
    mixer->SetParams(voice, params);
}
bool OpenAlOutput::IsPlaying(engine::VoiceId voice) const { return mixer->IsPlaying(voice); }
void OpenAlOutput::SetListener(const engine::ListenerPose& pose) { mixer->SetListener(pose); }
void OpenAlOutput::SetFrozen(bool frozen) { mixer->SetFrozen(frozen); }
void OpenAlOutput::SetBusVolumes(const engine::BusVolumes& volumes) { mixer->SetBusVolumes(volumes); }

}  // namespace client
