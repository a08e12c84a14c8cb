/*
 * Mixes clips into interleaved stereo. Play claims a slot, and Render passes each voice to Mix,
 * which resamples it, glides its gains toward those from Targets and adds it to the buffer; master
 * gain and the limiter follow. Two flags carry a voice's life: `used` means its id still reaches
 * it, `sounding` that it still has something to render, so a stopped voice can fade out after its
 * id is dead. One lock covers the state that Render shares with the control calls.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

constexpr float kSilent = 1e-4f;  // a gain below this is inaudible under any mix (-80 dB)

}  // namespace

// `glide` is the share of the gap to the target gain closed per frame, about 63% of it over
// kFadeSeconds. The initialisers clamp the sample rate themselves because the clamp in the body
// runs after them.
Mixer::Mixer(Settings s)
    : settings(std::move(s)),
      voices(kMaxVoices),
      limiter(std::max(settings.sampleRate, 1), 2, settings.limiter),
      glide(static_cast<float>(
          1.0 - std::exp(-1.0 / (kFadeSeconds * static_cast<double>(std::max(settings.sampleRate, 1)))))) {
    settings.sampleRate = std::max(settings.sampleRate, 1);
}

Mixer::~Mixer() = default;

// Callers hold the lock. A stopped, ended or reused voice gives null, so control calls with an old
// id do nothing.
Mixer::Voice* Mixer::Find(VoiceId id) {
    if (id.slot == 0 || id.slot > voices.size()) return nullptr;
    Voice& v = voices[id.slot - 1];
    return v.used && v.generation == id.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

void Mixer::Take(Voice& v, const VoiceParams& params) {
    v.params = params;
    v.params.source = {};  // the caller's view dies with the call
    // The time scale is sampled here, not in Render, so a voice follows a change only at its next
    // SetParams. Pitch is clamped before scaling: pitch 10 at scale 0.5 plays at 4.
    const float scale = params.realTime || !settings.timeScale ? 1.0f : std::max(settings.timeScale(), 0.0f);
    v.pitch = std::clamp(params.pitch, 0.0f, 8.0f) * scale;
}

VoiceId Mixer::Play(const AudioClip& clip, const VoiceParams& params) {
    // The voice shares ownership, so the samples outlive the caller's clip while a tail sounds. A
    // clip that no shared_ptr owns cannot be played and gives the empty id.
    std::shared_ptr<const AudioClip> owned = clip.weak_from_this().lock();
    if (!owned || clip.FrameCount() == 0) return {};
    std::lock_guard hold(lock);
    // A free slot, else one whose tail still sounds: a new sound matters more than an old fade.
    auto slot = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.used && !v.sounding; });
    if (slot == voices.end()) slot = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.used; });
    if (slot == voices.end()) return {};
    Voice& v = *slot;
    // Carried over the reset below, so ids of the slot's earlier voices stop matching.
    const std::uint32_t generation = v.generation + 1;
    v = Voice{};
    v.generation = generation;
    v.clip = std::move(owned);
    v.used = v.sounding = true;
    // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz mix steps by 0.5. `position`
    // counts clip frames too, so a start at 1.5 s is frame 33075.
    v.rate = static_cast<double>(clip.SampleRate()) / settings.sampleRate;
    v.position = std::max(params.startAt, 0.0) * clip.SampleRate();
    Take(v, params);
    if (keepStarts) starts.push_back({clip.Name(), params.bus, rendered});
    return {static_cast<std::uint32_t>(slot - voices.begin()) + 1, generation};
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard hold(lock);
    if (Voice* v = Find(id)) {
        v->used = false;
        v->fading = true;
        // Mix skips paused voices, so this one's fade would never run and it would go on counting
        // as sounding.
        if (v->paused) v->sounding = false;
    }
}

void Mixer::End(VoiceId id) {
    std::lock_guard hold(lock);
    if (Voice* v = Find(id)) {
        // Heard out in game time: what the mix has left of it (rounding, a last loop) may finish.
        v->used = false;
        // Mix now plays on to the clip's end and clears `sounding` there.
        v->params.loop = false;
        if (v->paused) v->sounding = false;
    }
}

void Mixer::Pause(VoiceId id) {
    std::lock_guard hold(lock);
    if (Voice* v = Find(id)) v->paused = true;
}

void Mixer::Resume(VoiceId id) {
    std::lock_guard hold(lock);
    if (Voice* v = Find(id)) {
        v->paused = false;
        // Makes Mix take the target gains at once instead of gliding from those held before the
        // pause.
        v->started = false;
    }
}

void Mixer::SetParams(VoiceId id, const VoiceParams& params) {
    std::lock_guard hold(lock);
    if (Voice* v = Find(id)) Take(*v, params);
}

bool Mixer::IsPlaying(VoiceId id) const {
    std::lock_guard hold(lock);
    // Tells whether the id is live, not whether anything is heard: a paused voice, or one that ran
    // to its clip's end, still counts until Stop or End.
    return Find(id) != nullptr;
}

void Mixer::SetListener(const ListenerPose& pose) {
    std::lock_guard hold(lock);
    listener = pose;
}

void Mixer::SetFrozen(bool on) {
    std::lock_guard hold(lock);
    frozen = on;
}

void Mixer::SetBusVolumes(const BusVolumes& volumes) {
    std::lock_guard hold(lock);
    busVolumes = volumes;
}

void Mixer::Targets(const Voice& v, float& left, float& right) const {
    const VoiceParams& p = v.params;
    float gain = std::max(p.volume, 0.0f) * std::max(busVolumes.Gain(p.bus), 0.0f);
    const float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
    float pan = 0.0f;  // -1 left, 1 right
    if (blend > 0.0f) {
        const Vec3 offset = p.position - listener.position;
        const float distance = glm::length(offset);
        // Inverse distance, clamped: full within minDistance, no quieter beyond maxDistance.
        const float nearest = std::max(p.minDistance, 0.01f);
        const float farthest = std::max(p.maxDistance, nearest);
        const float falloff = nearest / std::clamp(distance, nearest, farthest);
        // With minDistance 1, a sound 4 m away has falloff 0.25; at blend 0.5 the gain is
        // multiplied by 0.625.
        gain *= 1.0f - blend + blend * falloff;
        // A sound at the listener has no direction and would divide by zero, so it stays centred.
        if (distance > 1e-4f) {
            const Vec3 local = glm::inverse(listener.rotation) * offset;
            pan = blend * std::clamp(local.x / distance, -1.0f, 1.0f);
        }
    }
    if (v.clip->Channels() == 2) {
        // Its own left and right, narrowed toward the side it is on.
        left = gain * std::min(1.0f, 1.0f - pan);
        right = gain * std::min(1.0f, 1.0f + pan);
    } else {
        // Equal power: as loud wherever it is.
        const float angle = (pan + 1.0f) * static_cast<float>(std::numbers::pi / 4.0);
        // The angle runs from 0 to a quarter turn. In the centre both sides get about 0.707 of the
        // gain, and the squares of the two always add up to the gain squared.
        left = gain * std::cos(angle);
        right = gain * std::sin(angle);
    }
}

void Mixer::Mix(Voice& v, std::span<float> out) {
    // A held voice keeps its position and gains, and a fade under way waits with it.
    if (!v.sounding || v.paused || (frozen && !v.params.realTime)) return;
    const double step = v.rate * v.pitch;
    if (step <= 0.0) return;  // held where it is
    float targetLeft = 0.0f, targetRight = 0.0f;
    // A fading voice keeps targets of zero, so the ordinary glide takes it to silence.
    if (!v.fading) Targets(v, targetLeft, targetRight);
    // The first buffer starts at full target gain, so a clip's attack is not softened by the
    // glide.
    if (!v.started) {
        v.left = targetLeft;
        v.right = targetRight;
        v.started = true;
    }
    const std::span<const float> samples = v.clip->Samples();
    const bool stereo = v.clip->Channels() == 2;
    const auto length = static_cast<double>(v.clip->FrameCount());
    const std::size_t frames = out.size() / 2;
    const bool loop = v.params.loop;

    if (targetLeft == 0.0f && targetRight == 0.0f && std::abs(v.left) < kSilent && std::abs(v.right) < kSilent) {
        // Silent and staying so (a muted bed, a faded cut): time runs, nothing is summed.
        v.left = v.right = 0.0f;
        v.position += step * static_cast<double>(frames);
        if (v.fading) v.sounding = false;
        else if (v.position >= length) {
            if (loop) v.position = std::fmod(v.position, length);
            else v.sounding = false;
        }
        return;
    }

    // Play refuses empty clips, so this cannot wrap below zero.
    const auto last = static_cast<std::size_t>(length) - 1;
    for (std::size_t i = 0; i < frames; ++i) {
        if (v.position >= length) {
            if (!loop) {
                v.sounding = false;
                break;
            }
            // A remainder, since one step may pass the end by more than the length of a very short
            // clip.
            v.position = std::fmod(v.position, length);
        }
        const auto at = static_cast<std::size_t>(v.position);
        // The last frame blends into the first in a loop, and into itself otherwise, so no read
        // passes the end.
        const auto next = at < last ? at + 1 : (loop ? 0 : at);
        const auto frac = static_cast<float>(v.position - static_cast<double>(at));
        float l, r;
        if (stereo) {
            l = samples[2 * at] + (samples[2 * next] - samples[2 * at]) * frac;
            r = samples[2 * at + 1] + (samples[2 * next + 1] - samples[2 * at + 1]) * frac;
        } else {
            l = r = samples[at] + (samples[next] - samples[at]) * frac;
        }
        // Moving the gains a little each frame keeps volume, pan and stop changes from clicking.
        v.left += (targetLeft - v.left) * glide;
        v.right += (targetRight - v.right) * glide;
        out[2 * i] += l * v.left;
        out[2 * i + 1] += r * v.right;
        v.position += step;
    }
    if (v.fading && std::abs(v.left) < kSilent && std::abs(v.right) < kSilent) v.sounding = false;
}

void Mixer::Render(std::span<float> stereo) {
    std::lock_guard hold(lock);
    std::fill(stereo.begin(), stereo.end(), 0.0f);
    for (Voice& v : voices) Mix(v, stereo);
    // Applied before the limiter, so its ceiling holds for the final level.
    for (float& s : stereo) s *= settings.masterGain;
    limiter.Process(stereo);
    // Counts frames mixed; what leaves the limiter lags them by its latency.
    rendered += stereo.size() / 2;
}

std::uint64_t Mixer::FramesRendered() const {
    std::lock_guard hold(lock);
    return rendered;
}

int Mixer::VoicesSounding() const {
    std::lock_guard hold(lock);
    // Includes paused voices and tails whose ids are already dead.
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.sounding; }));
}

void Mixer::KeepStarts(bool keep) {
    std::lock_guard hold(lock);
    keepStarts = keep;
    if (!keep) starts.clear();
}

std::vector<Mixer::Start> Mixer::TakeStarts() {
    std::lock_guard hold(lock);
    // Leaves the list empty, so each start is handed out once.
    return std::exchange(starts, {});
}

}  // namespace engine
