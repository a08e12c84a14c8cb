#pragma once
// A sound emitter on an object: one main clip (Play, Pause, Stop) and overlapping one-shots.
//
// IsPlaying reflects the main clip only: a one-shot is a separate voice that neither changes
// `clip` nor makes IsPlaying true. A paused clip does not count as playing. Assigning a different
// `clip` while one plays cuts it (so "set the clip, then play it if it is not playing" switches
// sounds). A non-looping clip ends after its length at its pitch, in game time, so time scale 0
// and Pause both hold it. Switching the source off or destroying it stops every voice.
#include <array>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeInfo.h"

namespace engine {

template <>
struct EnumNames<AudioBus> {
    static constexpr std::pair<AudioBus, const char*> kNames[] = {
        {AudioBus::Effects, "Effects"},
        {AudioBus::Music, "Music"},
    };
};

class AudioSource final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::shared_ptr<const AudioClip> clip;  // the main clip; null plays nothing
    bool loop = false;                      // read every frame: switching it off lets the clip end
    float pitch = 1.0f;                     // playback rate, read every frame; 0 holds the clip, < 0 counts as 0
    float volume = 1.0f;                    // 0..1
    float spatialBlend = 0.0f;              // 0 flat, 1 fully positional
    bool playOnAwake = true;                // play `clip` when the source first becomes live
    bool mute = false;                      // silent, but time still runs
    float minDistance = 1.0f;               // metres; full volume within
    float maxDistance = 500.0f;             // metres; no quieter beyond
    AudioBus bus = AudioBus::Effects;       // the mixer bus it plays through (music: Music)

    // From the start, cutting the main clip if it was playing. Ignored, with a warning, while the
    // source is switched off or without a clip.
    void Play();
    void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1.0f);
    void Pause();  // main clip and one-shots hold where they are
    void UnPause();
    void Stop();  // main clip and one-shots
    bool IsPlaying() const;
    bool IsPaused() const { return main.active && main.paused && main.clip == clip; }
    float Time() const { return main.active ? static_cast<float>(main.position) : 0.0f; }  // seconds into the main clip
    int OneShotsPlaying() const;

    static constexpr int kMaxOneShots = 8;  // a ninth cuts the oldest: a fast gun stays within

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        VoiceId id;
        double position = 0.0;         // seconds into the clip
        std::uint64_t startFrame = 0;  // a voice gains no time in the frame it starts
        float volumeScale = 1.0f;
        bool active = false;
        bool paused = false;
    };
    VoiceParams Params(const Voice& v, bool oneShot) const;
    bool CanPlay(const char* operation, const AudioClip* what);
    void SyncClip();  // cuts the main voice when `clip` was reassigned
    void StopVoice(Voice& v);
    template <class F>
    void ForEachVoice(F f) {
        f(main);
        for (Voice& v : oneShots) f(v);
    }
    void Advance(double dt, std::uint64_t frame);
    void Reattach(AudioOutput& output);  // the output was swapped: start the live voices on it

    Voice main;
    std::array<Voice, kMaxOneShots> oneShots;
    bool playPending = false;  // set by Awake, spent by the first OnEnable
    bool registered = false;
};

// Where the ears are: the pose positional voices are heard from. One per scene.
class AudioListener final : public Behaviour {
    ENGINE_REFLECT()
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
