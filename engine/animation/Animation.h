#pragma once
// Named clips played directly on an object: play, cross-fade and queued cross-fade by clip name.
//
// Every play or fade request stops or fades out the other clips; a clip is named by its asset name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipPose.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Animation final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    std::shared_ptr<const AnimationClip> clip;  // the default clip; counts as one of `clips`
    bool playAutomatically = true;              // plays `clip` when enabled with nothing playing

    // A missing clip name warns once and changes nothing; these return false for it.
    bool Play();  // the default clip
    // Keeps a clip that is already playing going; a stopped or finished one starts over.
    bool Play(std::string_view name);
    // Fades `name` in and every other clip out over `fadeLength` seconds.
    void CrossFade(std::string_view name, float fadeLength = 0.3f);
    // Cross-fades to `name` once the current clip ends (a looping one: at the end of its pass).
    // A later request replaces an earlier one; Play, CrossFade and Stop cancel it.
    void CrossFadeQueued(std::string_view name, float fadeLength = 0.3f);
    void Stop();
    void Stop(std::string_view name);

    // Playing includes fading in or out; a one-shot stops at its end.
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;
    bool HasClip(std::string_view name) const;
    const AnimationClip* GetClip(std::string_view name) const;  // null when absent
    void SetSpeed(std::string_view name, float speed);
    float GetTime(std::string_view name) const;  // seconds into the clip, counting loops
    float GetWeight(std::string_view name) const;
    void AddClip(std::shared_ptr<const AnimationClip> added);

    // The animation step; AnimationSystem calls it once per frame.
    void Step(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Slot {
        std::shared_ptr<const AnimationClip> clip;
        int binding = -1;
        double time = 0.0;
        bool fresh = true;
        bool enabled = false;
        float weight = 0.0f;
        float targetWeight = 0.0f;
        float fadeRate = 0.0f;  // weight per second
        float speed = 1.0f;
        bool Finished() const { return !clip->loop && time >= clip->length; }
    };
    struct Queued {
        int slot = -1;
        float fade = 0.0f;
        double afterPass = 0.0;  // the current clip's pass that must end first
    };

    void PlayNamed(std::string_view name);  // for data: Play without a result
    void CrossFadeNamed(std::string_view name);
    void CrossFadeQueuedNamed(std::string_view name);
    void StopAll();
    void SyncSlots();
    int Find(std::string_view name, const char* use) const;
    int FindQuiet(std::string_view name) const;
    void Restart(Slot& slot);
    void StartFade(int slot, float fadeLength);
    bool CurrentEnded() const;

    std::vector<Slot> slots;
    int current = -1;
    Queued queued;
    PoseMixer mixer;
    std::vector<PendingEvent> pendingEvents;
    std::vector<const ClipEvent*> warnedEvents;
    mutable std::vector<std::string> warned;  // missing clip names already reported
};

}  // namespace engine
