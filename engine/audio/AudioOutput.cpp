/*
 * Keeps the books of a sound device without making sound. Play claims a free slot and returns an
 * id made of slot and generation; the other voice calls resolve that id through Find and do
 * nothing when it is stale. Changes to what is heard go through Record into a ring of events,
 * while parameter updates only replace the stored values. A voice holds its slot until Stop or
 * End, since nothing here ends one by itself.
 */
#include "engine/audio/AudioOutput.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"

namespace engine {

const char* ToString(NullAudioOutput::Kind kind) {
    switch (kind) {
        case NullAudioOutput::Kind::Play: return "Play";
        case NullAudioOutput::Kind::PlayOneShot: return "PlayOneShot";
        case NullAudioOutput::Kind::Pause: return "Pause";
        case NullAudioOutput::Kind::UnPause: return "UnPause";
        case NullAudioOutput::Kind::Stop: return "Stop";
        case NullAudioOutput::Kind::End: return "End";
    }
    return "?";
}

NullAudioOutput::NullAudioOutput(std::function<double()> clockFn)
    : clock(std::move(clockFn)), voices(kMaxVoices), sourceNames(kMaxVoices) {
    events.reserve(1024);
}

NullAudioOutput::Voice* NullAudioOutput::Find(VoiceId id) {
    // Slots count from 1 so that a default id matches no voice. The generation check turns away
    // ids from an earlier use of the slot.
    if (id.slot == 0 || id.slot > voices.size()) return nullptr;
    Voice& v = voices[id.slot - 1];
    return v.used && v.generation == id.generation ? &v : nullptr;
}

const NullAudioOutput::Voice* NullAudioOutput::Find(VoiceId id) const {
    return const_cast<NullAudioOutput*>(this)->Find(id);
}

void NullAudioOutput::Record(Kind kind, const Voice& v, std::string_view source) {
    Event* e = nullptr;
    if (events.size() < kMaxEvents) {
        e = &events.emplace_back();
    } else {
        // Full: the newest takes the oldest's place, its strings' storage too.
        e = &events[oldest];
        oldest = oldest + 1 == kMaxEvents ? 0 : oldest + 1;
        ++dropped;
    }
    // The slot comes from the voice's place in the vector, so `v` must be an element of `voices`:
    // voices[2] gives slot 3.
    const auto slot = static_cast<std::uint32_t>(&v - voices.data()) + 1;
    e->time = clock ? clock() : 0.0;
    e->kind = kind;
    if (v.clip) e->clip.assign(v.clip->Name());
    else e->clip.clear();
    e->source.assign(source);
    e->volume = v.params.volume;
    e->pitch = v.params.pitch;
    e->loop = v.params.loop;
    e->voice = VoiceId{slot, v.generation};
}

VoiceId NullAudioOutput::Play(const AudioClip& clip, const VoiceParams& params) {
    auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.used; });
    // With every slot taken nothing is logged and the caller gets an empty id.
    if (free == voices.end()) return {};
    free->used = true;
    free->paused = false;
    // A plain pointer: the caller has to keep the clip alive while the voice is in use, because
    // later events read its name.
    free->clip = &clip;
    free->params = params;
    free->params.source = {};  // the caller's view dies with the call
    // Raised before Record so the event carries the new id. If slot 1 was last used as generation
    // 4, this voice is generation 5 and the old id stops matching.
    ++free->generation;
    const auto index = static_cast<std::size_t>(free - voices.begin());
    // Copied because later events need the name after the caller's view is gone.
    sourceNames[index].assign(params.source);
    Record(params.oneShot ? Kind::PlayOneShot : Kind::Play, *free, sourceNames[index]);
    return {static_cast<std::uint32_t>(index + 1), free->generation};
}

void NullAudioOutput::Stop(VoiceId id) {
    if (Voice* v = Find(id)) {
        Record(Kind::Stop, *v, sourceNames[id.slot - 1]);
        v->used = false;
    }
}

void NullAudioOutput::End(VoiceId id) {
    if (Voice* v = Find(id)) {
        Record(Kind::End, *v, sourceNames[id.slot - 1]);
        v->used = false;
    }
}

void NullAudioOutput::Pause(VoiceId id) {
    // Pausing a paused voice logs nothing, so each Pause event marks a real change.
    if (Voice* v = Find(id); v && !v->paused) {
        v->paused = true;
        Record(Kind::Pause, *v, sourceNames[id.slot - 1]);
    }
}

void NullAudioOutput::Resume(VoiceId id) {
    if (Voice* v = Find(id); v && v->paused) {
        v->paused = false;
        Record(Kind::UnPause, *v, sourceNames[id.slot - 1]);
    }
}

void NullAudioOutput::SetParams(VoiceId id, const VoiceParams& params) {
    if (Voice* v = Find(id)) {
        v->params = params;
        // The view may dangle after this call, so it is dropped; the name copied at Play stays in
        // use.
        v->params.source = {};
    }
}

bool NullAudioOutput::IsPlaying(VoiceId id) const { return Find(id) != nullptr; }

// An empty clip name counts events of that kind for all clips.
std::size_t NullAudioOutput::Count(Kind kind, std::string_view clip) const {
    // Order does not matter for a count: the ring as it lies.
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
        return e.kind == kind && (clip.empty() || e.clip == clip);
    }));
}

std::size_t NullAudioOutput::VoicesInUse() const {
    return static_cast<std::size_t>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.used; }));
}

const VoiceParams* NullAudioOutput::ParamsOf(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? &v->params : nullptr;
}

}  // namespace engine
