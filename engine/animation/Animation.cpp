/*
 * Advances an object's clips each frame, blends their poses through the mixer and fires their
 * events. Each distinct clip gets a slot holding its time, weight and fade, and requests by name
 * only change slots, `current` and `queued`. Step then turns that state into motion: it moves
 * times and weights, starts a queued fade when due, fires events, applies the blended pose, and
 * finally switches off slots that have finished. Clip fields may change at any time, so named
 * requests and Step first bring the slots up to date.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

const TypeInfo& Animation::Reflect() {
    static const auto info = TypeInfo::For<Animation>("Animation")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("clips", &Animation::clips)
                                 .Field("clip", &Animation::clip)
                                 .Field("playAutomatically", &Animation::playAutomatically)
                                 .Operation("Play", &Animation::PlayNamed)
                                 .Operation("CrossFade", &Animation::CrossFadeNamed)
                                 .Operation("CrossFadeQueued", &Animation::CrossFadeQueuedNamed)
                                 .Operation("Stop", &Animation::StopAll);
    return info;
}

void Animation::Awake() { SyncSlots(); }

// Disabling leaves the slots untouched, so a component enabled again with a clip still playing
// carries on from where it was rather than restarting the default clip.
void Animation::OnEnable() {
    World().Animation().Add(*this);
    if (playAutomatically && clip && !IsPlaying()) Play(clip->Name());
}

void Animation::OnDisable() { World().Animation().Remove(*this); }

// Slots are only ever appended, which keeps the indices in `current` and `queued` valid across
// calls.
void Animation::SyncSlots() {
    // Fields may be filled after the component woke (code, a template copy); add what is new.
    auto ensure = [this](const std::shared_ptr<const AnimationClip>& c) {
        if (!c) return;
        // Matching is by pointer, so a clip set both as `clip` and in `clips` gets one slot.
        for (const Slot& s : slots)
            if (s.clip == c) return;
        Slot slot;
        slot.clip = c;
        slots.push_back(std::move(slot));
    };
    ensure(clip);
    for (const auto& c : clips) ensure(c);
    // Paths resolve once the component sits on a woken object.
    if (HasAwoken() && !IsDestroyed())
        for (Slot& s : slots)
            if (s.binding < 0) s.binding = mixer.Bind(*s.clip, GetTransform(), *this);
    if (pendingEvents.capacity() == 0) pendingEvents.reserve(16);
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> added) {
    if (!added) return;
    clips.push_back(std::move(added));
    SyncSlots();
}

// When two clips share a name, the slot added first wins and the other cannot be reached by name.
int Animation::FindQuiet(std::string_view name) const {
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].clip->Name() == name) return static_cast<int>(i);
    return -1;
}

int Animation::Find(std::string_view name, const char* use) const {
    // Clips put straight into the public fields may not have a slot yet, so even this const lookup
    // has to sync first.
    const_cast<Animation*>(this)->SyncSlots();
    const int index = FindQuiet(name);
    if (index >= 0 || std::find(warned.begin(), warned.end(), name) != warned.end()) return index;
    warned.emplace_back(name);
    World().Log().WarningOnce(fmt::format("animation {} clip {}", Name(), name),
                              fmt::format("Animation on '{}': {}: there is no clip '{}'", Name(), use, name));
    return -1;
}

void Animation::Restart(Slot& slot) {
    slot.time = 0.0;
    slot.fresh = true;
}

bool Animation::Play() {
    if (!clip) {
        if (std::find(warned.begin(), warned.end(), "") == warned.end()) {
            warned.emplace_back();
            World().Log().WarningOnce(fmt::format("animation {} default", Name()),
                                      fmt::format("Animation on '{}': Play: there is no default clip", Name()));
        }
        return false;
    }
    return Play(clip->Name());
}

bool Animation::Play(std::string_view name) {
    const int index = Find(name, "Play");
    if (index < 0) return false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The requested slot is left alone here, because the check below needs to know whether it
        // was already playing.
        if (static_cast<int>(i) == index) continue;
        slots[i].enabled = false;
        slots[i].weight = slots[i].targetWeight = 0.0f;
    }
    Slot& slot = slots[index];
    // A clip that is still running, even one fading out, keeps its time and jumps to full weight;
    // only a stopped or finished one goes back to zero.
    if (!slot.enabled || slot.Finished()) Restart(slot);
    slot.enabled = true;
    slot.weight = slot.targetWeight = 1.0f;
    current = index;
    queued.slot = -1;
    return true;
}

// Sets targets and rates only; Step moves the weights. A length of zero or less becomes an
// immediate Play, which also avoids dividing by zero.
void Animation::StartFade(int index, float fadeLength) {
    if (fadeLength <= 0.0f) {
        Play(slots[index].clip->Name());
        return;
    }
    // The rate is for a full 0 to 1 change, so a partial weight arrives sooner: with a length of
    // 0.5 s the rate is 2 per second, and a slot at weight 0.5 is gone after 0.25 s.
    const float rate = 1.0f / fadeLength;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (static_cast<int>(i) == index || !s.enabled) continue;
        s.targetWeight = 0.0f;
        s.fadeRate = rate;
    }
    Slot& slot = slots[index];
    // A slot that is still fading out keeps its time and weight and simply turns round, which
    // avoids a jump in the pose.
    if (!slot.enabled) {
        Restart(slot);
        slot.weight = 0.0f;
    } else if (slot.Finished()) {
        Restart(slot);  // a finished one-shot starts over, fading in from where its weight stands
    }
    slot.enabled = true;
    slot.targetWeight = 1.0f;
    slot.fadeRate = rate;
    current = index;
    queued.slot = -1;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
    const int index = Find(name, "CrossFade");
    if (index >= 0) StartFade(index, fadeLength);
}

void Animation::CrossFadeQueued(std::string_view name, float fadeLength) {
    const int index = Find(name, "CrossFadeQueued");
    if (index < 0) return;
    // With nothing current to wait for, the fade starts at once.
    if (current < 0 || !slots[current].enabled) {
        StartFade(index, fadeLength);
        return;
    }
    const Slot& now = slots[current];
    queued.slot = index;
    queued.fade = fadeLength;
    // Whole passes done so far, used for looping clips: at 5 s into a 2 s clip this is 2, so the
    // fade starts once the time reaches 6 s and the count becomes 3.
    queued.afterPass = std::floor(now.time / now.clip->length);
}

void Animation::Stop() {
    for (Slot& s : slots) {
        s.enabled = false;
        s.weight = s.targetWeight = 0.0f;
    }
    current = -1;
    queued.slot = -1;
}

// `current` stays as it is. If the stopped clip was the current one, CurrentEnded reports true and
// a queued clip starts on the next Step.
void Animation::Stop(std::string_view name) {
    const int index = Find(name, "Stop");
    if (index < 0) return;
    slots[index].enabled = false;
    slots[index].weight = slots[index].targetWeight = 0.0f;
    if (queued.slot == index) queued.slot = -1;
}

// Play and Stop are overloaded, so reflection is given these uniquely named forwarders. The fades
// use the default length.
void Animation::PlayNamed(std::string_view name) { Play(name); }
void Animation::CrossFadeNamed(std::string_view name) { CrossFade(name); }
void Animation::CrossFadeQueuedNamed(std::string_view name) { CrossFadeQueued(name); }
void Animation::StopAll() { Stop(); }

bool Animation::IsPlaying(std::string_view name) const {
    const int index = FindQuiet(name);
    return index >= 0 && slots[index].enabled;
}

bool Animation::IsPlaying() const {
    return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.enabled; });
}

bool Animation::HasClip(std::string_view name) const { return GetClip(name) != nullptr; }

const AnimationClip* Animation::GetClip(std::string_view name) const {
    const_cast<Animation*>(this)->SyncSlots();
    const int index = FindQuiet(name);
    return index >= 0 ? slots[index].clip.get() : nullptr;
}

void Animation::SetSpeed(std::string_view name, float speed) {
    // The speed belongs to the slot and survives restarts, since Restart resets only `time` and
    // `fresh`.
    if (int index = Find(name, "SetSpeed"); index >= 0) slots[index].speed = speed;
}

float Animation::GetTime(std::string_view name) const {
    const int index = FindQuiet(name);
    return index >= 0 ? static_cast<float>(slots[index].time) : 0.0f;
}

float Animation::GetWeight(std::string_view name) const {
    const int index = FindQuiet(name);
    return index >= 0 && slots[index].enabled ? slots[index].weight : 0.0f;
}

bool Animation::CurrentEnded() const {
    if (current < 0 || !slots[current].enabled) return true;
    const Slot& s = slots[current];
    if (!s.clip->loop) return s.time >= s.clip->length;
    return std::floor(s.time / s.clip->length) > queued.afterPass;
}

void Animation::Step(float dt) {
    SyncSlots();
    for (Slot& s : slots) {
        if (!s.enabled) continue;
        const double before = s.time;
        s.time += static_cast<double>(dt) * s.speed;
        // Needs the time both before and after the move to find the events passed. They are
        // gathered now and fired after the loop, because a handler may change the slots.
        CollectEvents(*s.clip, before, s.time, s.clip->loop, s.fresh, pendingEvents);
        s.fresh = false;
        if (s.weight != s.targetWeight) s.weight = math::MoveTowards(s.weight, s.targetWeight, s.fadeRate * dt);
    }
    // Runs before finished one-shots are switched off below, so the ending clip is still enabled
    // and can fade out from its last frame.
    if (queued.slot >= 0 && CurrentEnded()) StartFade(queued.slot, queued.fade);
    FireEvents(*this, pendingEvents, warnedEvents);
    // An event handler may have destroyed or deactivated the object, which must then not be posed.
    if (IsDestroyed() || !GetGameObject().ActiveInHierarchy()) return;
    for (const Slot& s : slots)
        if (s.enabled) mixer.Add(s.binding, ClipTime(*s.clip, s.time, s.clip->loop), s.weight);
    mixer.EndLayer(1.0f, true);
    mixer.Apply();
    for (Slot& s : slots) {
        // Faded out, or a one-shot that reached its end: it has posed its last frame.
        const bool fadedOut = s.targetWeight == 0.0f && s.weight <= 0.0f;
        // A finished one-shot that is fading out has a target of zero, so it holds its last frame
        // until its weight runs out instead of vanishing mid-fade.
        const bool oneShotDone = s.Finished() && s.targetWeight > 0.0f;
        if (s.enabled && (fadedOut || oneShotDone)) {
            s.enabled = false;
            s.weight = s.targetWeight = 0.0f;
        }
    }
}

}  // namespace engine
