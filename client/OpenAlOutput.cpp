#include "client/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace client {
namespace {

constexpr std::size_t kVoices = 64;  // what OpenAL Soft mixes comfortably; more plays are dropped

// The engine's axes are left-handed (+Z forward); OpenAL's are right-handed (-Z forward).
void ToAl(engine::Vec3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

}  // namespace

std::unique_ptr<OpenAlOutput> OpenAlOutput::Open(std::function<float()> timeScale, std::string& error) {
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput());
    out->timeScale = std::move(timeScale);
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
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    out->voices.resize(kVoices);
    for (Voice& v : out->voices) {
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            error = "the audio device gave too few voices";
            return nullptr;
        }
    }
    return out;
}

OpenAlOutput::~OpenAlOutput() {
    if (context) {
        for (Voice& v : voices)
            if (v.source) {
                alSourceStop(v.source);
                alDeleteSources(1, &v.source);
            }
        for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context));
    }
    if (device) alcCloseDevice(static_cast<ALCdevice*>(device));
}

std::string OpenAlOutput::DeviceName() const {
    const ALCchar* name = device ? alcGetString(static_cast<ALCdevice*>(device), ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

OpenAlOutput::Voice* OpenAlOutput::Find(engine::VoiceId id) {
    if (!id || id.slot > voices.size()) return nullptr;
    Voice& v = voices[id.slot - 1];
    return v.used && v.generation == id.generation ? &v : nullptr;
}

const OpenAlOutput::Voice* OpenAlOutput::Find(engine::VoiceId id) const {
    return const_cast<OpenAlOutput*>(this)->Find(id);
}

unsigned OpenAlOutput::Buffer(const engine::AudioClip& clip) {
    auto found = buffers.find(&clip);
    // A clip freed and another made at the same address would not match in length and name.
    if (found != buffers.end() && found->second.frames == clip.FrameCount()) return found->second.buffer;
    if (found != buffers.end()) {
        alDeleteBuffers(1, &found->second.buffer);
        buffers.erase(found);
    }
    std::vector<std::int16_t> pcm(clip.Samples().size());
    std::transform(clip.Samples().begin(), clip.Samples().end(), pcm.begin(), [](float s) {
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip.SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    buffers[&clip] = {buffer, clip.FrameCount()};
    return buffer;
}

void OpenAlOutput::Apply(Voice& voice, const engine::VoiceParams& p) {
    const float scale = timeScale ? std::max(timeScale(), 0.0f) : 1.0f;
    voice.volume = std::max(p.volume, 0.0f);
    voice.bus = p.bus;
    alSourcef(voice.source, AL_GAIN, voice.volume * std::max(busVolumes.Gain(p.bus), 0.0f));
    // OpenAL takes pitches in (0, 2]... beyond that it clamps; a time scale of 0 freezes instead.
    alSourcef(voice.source, AL_PITCH, std::clamp(p.pitch * (scale > 0.0f ? scale : 1.0f), 0.01f, 4.0f));
    alSourcei(voice.source, AL_LOOPING, p.loop && !p.oneShot ? AL_TRUE : AL_FALSE);
    float position[3];
    if (p.spatialBlend >= 0.5f) {
        ToAl(p.position, position);
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(voice.source, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.01f));
        alSourcef(voice.source, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        position[0] = position[1] = position[2] = 0.0f;
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    alSourcefv(voice.source, AL_POSITION, position);
}

void OpenAlOutput::Release(Voice& voice) {
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    voice.used = false;
    voice.paused = false;
}

engine::VoiceId OpenAlOutput::Play(const engine::AudioClip& clip, const engine::VoiceParams& params) {
    auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.used; });
    if (free == voices.end()) return {};
    const ALuint buffer = Buffer(clip);
    if (!buffer) return {};
    Voice& v = *free;
    v.used = true;
    v.paused = false;
    ++v.generation;
    alSourceStop(v.source);  // the slot may still be finishing a voice the game has let go
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    Apply(v, params);
    if (params.startAt > 0.0) alSourcef(v.source, AL_SEC_OFFSET, static_cast<float>(params.startAt));
    if (frozen) {
        alSourcePause(v.source);
    } else {
        alSourcePlay(v.source);
    }
    return {static_cast<std::uint32_t>(free - voices.begin()) + 1, v.generation};
}

void OpenAlOutput::Stop(engine::VoiceId id) {
    if (Voice* v = Find(id)) Release(*v);
}

void OpenAlOutput::End(engine::VoiceId id) {
    // The game has heard it out; what little the device has left (rounding) may finish.
    if (Voice* v = Find(id)) {
        ALint state = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) Release(*v);
        else {
            alSourcei(v->source, AL_LOOPING, AL_FALSE);
            v->used = false;
        }
    }
}

void OpenAlOutput::Pause(engine::VoiceId id) {
    if (Voice* v = Find(id)) {
        v->paused = true;
        alSourcePause(v->source);
    }
}

void OpenAlOutput::Resume(engine::VoiceId id) {
    if (Voice* v = Find(id)) {
        v->paused = false;
        if (!frozen) alSourcePlay(v->source);
    }
}

void OpenAlOutput::SetParams(engine::VoiceId id, const engine::VoiceParams& params) {
    if (Voice* v = Find(id)) Apply(*v, params);
}

bool OpenAlOutput::IsPlaying(engine::VoiceId id) const { return Find(id) != nullptr; }

void OpenAlOutput::SetListener(const engine::ListenerPose& pose) {
    float position[3], orientation[6];
    ToAl(pose.position, position);
    ToAl(pose.rotation * engine::Vec3(0, 0, 1), orientation);
    ToAl(pose.rotation * engine::Vec3(0, 1, 0), orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlOutput::SetBusVolumes(const engine::BusVolumes& volumes) {
    busVolumes = volumes;
    for (Voice& v : voices)
        if (v.used) alSourcef(v.source, AL_GAIN, v.volume * std::max(busVolumes.Gain(v.bus), 0.0f));
}

void OpenAlOutput::SetFrozen(bool on) {
    if (on == frozen) return;
    frozen = on;
    for (Voice& v : voices) {
        if (!v.used || v.paused) continue;
        if (on) alSourcePause(v.source);
        else alSourcePlay(v.source);
    }
}

}  // namespace client
