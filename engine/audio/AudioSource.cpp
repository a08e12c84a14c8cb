/*
 * Plays clips for a game object and decides in game time when they end. One main voice follows the
 * source's clip field, and a fixed set of one-shot voices plays alongside it. Play and PlayOneShot
 * start voices on the current output, Advance moves their positions by the time step and sends
 * fresh parameters, and Stop or reaching the end resets them. A voice's own active flag and
 * position are the truth, not the output's state, which is why Reattach can rebuild everything on
 * another output. Enabling registers the source with the audio system; disabling silences and
 * unregisters it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace engine {
namespace {
// Without it a clip whose summed steps reach 0.9999999 of 1 second would last a frame longer.
constexpr double kTimeEpsilon = 1e-6;  // frame times summed in floating point land a hair short
}

const TypeInfo& AudioSource::Reflect() {
    static const auto info = TypeInfo::For<AudioSource>("AudioSource")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("clip", &AudioSource::clip)
                                 .Field("loop", &AudioSource::loop)
                                 .Field("pitch", &AudioSource::pitch)
                                 .Field("volume", &AudioSource::volume)
                                 .Field("spatialBlend", &AudioSource::spatialBlend)
                                 .Field("playOnAwake", &AudioSource::playOnAwake)
                                 .Field("mute", &AudioSource::mute)
                                 .Field("minDistance", &AudioSource::minDistance)
                                 .Field("maxDistance", &AudioSource::maxDistance)
                                 .Field("bus", &AudioSource::bus)
                                 .Operation("Play", &AudioSource::Play)
                                 .Operation("Pause", &AudioSource::Pause)
                                 .Operation("UnPause", &AudioSource::UnPause)
                                 .Operation("Stop", &AudioSource::Stop);
    return info;
}

VoiceParams AudioSource::Params(const Voice& v, bool oneShot) const {
    VoiceParams p;
    // The product is limited, so a volume of 0.8 with a scale of 1.5 plays at 1.
    p.volume = mute ? 0.0f : std::clamp(volume * v.volumeScale, 0.0f, 1.0f);
    // A negative pitch counts as 0. Advance applies the same limit, so position and output agree.
    p.pitch = std::max(pitch, 0.0f);
    p.loop = !oneShot && loop;
    p.spatialBlend = std::clamp(spatialBlend, 0.0f, 1.0f);
    p.position = GetTransform().Position();
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    // Zero for a new voice; for one restarted by Reattach, the point it had reached.
    p.startAt = v.position;
    p.oneShot = oneShot;
    p.bus = bus;
    p.source = Name();
    return p;
}

bool AudioSource::CanPlay(const char* operation, const AudioClip* what) {
    CheckAlive(operation);
    if (!IsActiveAndEnabled()) {
        World().Log().WarningOnce(fmt::format("AudioSource off {}", GetGameObject().Path()),
                                  fmt::format("AudioSource.{} on '{}': the source is switched off; nothing plays",
                                              operation, GetGameObject().Path()));
        return false;
    }
    if (!what) {
        World().Log().WarningOnce(
            fmt::format("AudioSource noclip {}", GetGameObject().Path()),
            fmt::format("AudioSource.{} on '{}': no clip to play", operation, GetGameObject().Path()));
        return false;
    }
    return true;
}

void AudioSource::SyncClip() {
    // Assigning another clip to the field does not start it; it cuts the old one at the next call
    // that syncs.
    if (main.active && main.clip != clip) StopVoice(main);
}

void AudioSource::StopVoice(Voice& v) {
    if (!v.active) return;
    World().Audio().Output().Stop(v.id);
    // The reset also clears pause, position and volume scale, so a reused voice starts from
    // defaults.
    v = Voice{};
}

void AudioSource::Play() {
    SyncClip();
    if (!CanPlay("Play", clip.get())) return;
    // Comes after CanPlay, so a refused call leaves the current voice sounding. Playing again
    // restarts the clip from the beginning.
    StopVoice(main);
    main.clip = clip;
    main.active = true;
    main.startFrame = World().FrameNumber();
    // The id is empty if the output has no free voice. The source still counts as playing and
    // keeps its time, so game logic does not depend on voice limits.
    main.id = World().Audio().Output().Play(*clip, Params(main, false));
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
    if (!CanPlay("PlayOneShot", oneShot.get())) return;
    auto slot = std::find_if(oneShots.begin(), oneShots.end(), [](const Voice& v) { return !v.active; });
    if (slot == oneShots.end()) {
        // With all voices busy the one started earliest gives way; among those of the same frame,
        // the first in the array.
        slot = std::min_element(oneShots.begin(), oneShots.end(),
                                [](const Voice& a, const Voice& b) { return a.startFrame < b.startFrame; });
        StopVoice(*slot);
    }
    slot->clip = oneShot;
    slot->active = true;
    slot->volumeScale = std::max(volumeScale, 0.0f);
    slot->startFrame = World().FrameNumber();
    slot->id = World().Audio().Output().Play(*oneShot, Params(*slot, true));
}

void AudioSource::Pause() {
    SyncClip();
    AudioOutput& out = World().Audio().Output();
    ForEachVoice([&](Voice& v) {
        if (v.active && !v.paused) {
            v.paused = true;
            out.Pause(v.id);
        }
    });
}

void AudioSource::UnPause() {
    SyncClip();
    AudioOutput& out = World().Audio().Output();
    ForEachVoice([&](Voice& v) {
        if (v.active && v.paused) {
            v.paused = false;
            out.Resume(v.id);
        }
    });
}

void AudioSource::Stop() {
    ForEachVoice([&](Voice& v) { StopVoice(v); });
}

// Compares the clips as well, so the answer is right even before SyncClip has cut a voice whose
// clip was replaced.
bool AudioSource::IsPlaying() const { return main.active && !main.paused && main.clip == clip; }

int AudioSource::OneShotsPlaying() const {
    return static_cast<int>(std::count_if(oneShots.begin(), oneShots.end(), [](const Voice& v) { return v.active; }));
}

void AudioSource::Advance(double dt, std::uint64_t frame) {
    SyncClip();
    AudioOutput& out = World().Audio().Output();
    const double rate = std::max(pitch, 0.0f);
    auto step = [&](Voice& v, bool oneShot) {
        if (!v.active) return;
        // A voice gains no time in the frame it started: one begun in frame 10 first moves in
        // frame 11.
        if (!v.paused && v.startFrame != frame) {
            v.position += dt * rate;
            const double length = v.clip->Length();
            if (v.position + kTimeEpsilon >= length) {
                if (!oneShot && loop && length > 0.0) {
                    // Keeps the overshoot so loops stay in time: in a 2-second clip, 1.9 plus a
                    // step of 0.3 continues at about 0.2. The length test above keeps an empty
                    // clip from reaching fmod with a zero divisor.
                    v.position = std::fmod(v.position + kTimeEpsilon, length);
                } else {
                    // End rather than Stop, as the voice played out and was not cut. It must go
                    // out before the reset wipes the id.
                    out.End(v.id);
                    v = Voice{};
                    return;
                }
            }
        }
        // Sent for paused voices too, so moves and volume changes made meanwhile are already in
        // place on resuming.
        out.SetParams(v.id, Params(v, oneShot));
    };
    step(main, false);
    for (Voice& v : oneShots) step(v, true);
}

void AudioSource::Reattach(AudioOutput& output) {
    auto restart = [&](Voice& v, bool oneShot) {
        if (!v.active) return;
        // The old id belongs to the previous output, so it is overwritten without a Stop. Params
        // passes the current position, and the clip goes on from there.
        v.id = output.Play(*v.clip, Params(v, oneShot));
        if (v.paused) output.Pause(v.id);
    };
    restart(main, false);
    for (Voice& v : oneShots) restart(v, true);
}

void AudioSource::Awake() { playPending = true; }

void AudioSource::OnEnable() {
    World().Audio().Add(*this);
    registered = true;
    // The flag set by Awake is used up at the first enabling, even if nothing plays. Switching the
    // source off and on again therefore does not replay the clip.
    if (playPending) {
        playPending = false;
        if (playOnAwake && clip) Play();
    }
}

void AudioSource::OnDisable() {
    // Stops before unregistering, so no voice is left sounding that Advance would no longer end.
    Stop();
    if (registered) World().Audio().Remove(*this);
    registered = false;
}

const TypeInfo& AudioListener::Reflect() {
    static const auto info = TypeInfo::For<AudioListener>("AudioListener").Inherit(Behaviour::Reflect());
    return info;
}

void AudioListener::OnEnable() { World().Audio().Add(*this); }
void AudioListener::OnDisable() { World().Audio().Remove(*this); }

}  // namespace engine
