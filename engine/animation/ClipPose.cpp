/*
 * Works out what playing clips do to an object: which events a time step passes and which pose the
 * clips blend to. CollectEvents fills a pending list that FireEvents later calls and empties. For
 * poses, PoseMixer::Bind maps a clip's curves to targets, one per transform and shared by all
 * bound clips. Each frame then runs Add for the clips of a layer and EndLayer to close it, from
 * the base layer up, and finally Apply to write the result.
 */
#include "engine/animation/ClipPose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {
// A clip far shorter than a frame could otherwise loop without bound in one step.
constexpr int kMaxLoopsPerStep = 64;
}  // namespace

// A looping clip needs a length above zero, because fmod by zero is not a number.
float ClipTime(const AnimationClip& clip, double time, bool loop) {
    const double length = clip.length;
    if (!loop) return static_cast<float>(std::clamp(time, 0.0, length));
    double t = std::fmod(time, length);
    // fmod keeps the sign of the time, so negative times are shifted up: with a length of 2, -0.5
    // becomes 1.5. A time of exactly 2 wraps to 0.
    if (t < 0.0) t += length;
    return static_cast<float>(t);
}

void CollectEvents(const AnimationClip& clip, double from, double to, bool loop, bool includeFrom,
                   std::vector<PendingEvent>& out) {
    // Playback that runs backwards collects nothing. A step of no length counts only on a fresh
    // start, when an event exactly at that time is still due.
    if (clip.events.empty() || to < from || (to == from && !includeFrom)) return;
    const double length = clip.length;
    auto collect = [&](double lo, double hi, bool inclusive) {
        // Events come out in the order the clip stores them, so time order within a cycle relies
        // on that list being sorted. The entries point into the clip, which must outlive the
        // pending list.
        for (const ClipEvent& e : clip.events) {
            const double t = e.time;
            if ((inclusive ? t >= lo : t > lo) && t <= hi) out.push_back({&clip, &e});
        }
    };
    if (!loop) {
        // Past the end nothing more is due: for a 2 s clip, a step from 2 to 3 searches (2, 2],
        // which is empty.
        collect(from, std::min(to, length), includeFrom);
        return;
    }
    const double firstCycle = std::floor(from / length);
    // Events in cycles beyond this limit are dropped, not delayed.
    const double lastCycle = std::min(std::floor(to / length), firstCycle + kMaxLoopsPerStep);
    for (double cycle = firstCycle; cycle <= lastCycle; cycle += 1.0) {
        const double base = cycle * length;
        // The step is shifted into each cycle's own time. With a length of 2, going from 1.5 to
        // 4.5 searches (1.5, 4.5], then (-0.5, 2.5], then (-2.5, 0.5]: the tail of the first
        // cycle, all of the second and the start of the third.
        collect(from - base, to - base, includeFrom && cycle == firstCycle);
    }
}

void FireEvents(Component& owner, std::vector<PendingEvent>& pending, std::vector<const ClipEvent*>& warned) {
    World& world = owner.World();
    // Index loop: an event's operation may play another clip, which appends to `pending`.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Taken out of the entry before the call, because an append to pending may move its
        // storage. The name below belongs to the clip, so it is not affected.
        const ClipEvent* e = pending[i].event;
        const std::string& clipName = pending[i].clip->Name();
        // Stays true when the operation throws, so a failing operation is not also reported as
        // missing.
        bool found = true;
        try {
            found = CallOperation(owner.GetGameObject(), e->function, e->arg);
        } catch (const std::exception&) {
            // The hook label is built only when something failed; Guarded logs the rethrown error.
            const std::string hook = "animation event " + e->function;
            // The bare throw works only while this catch block is active, so Guarded has to be
            // called from inside it.
            world.Guarded(&owner, hook.c_str(), [] { throw; });
        }
        if (!found && std::find(warned.begin(), warned.end(), e) == warned.end()) {
            warned.push_back(e);
            world.Log().WarningOnce(
                fmt::format("animation event {} {}", clipName, e->function),
                fmt::format("{} on '{}': clip '{}' calls '{}' at {} s, which no component of the object has",
                            owner.Type().Name(), owner.Name(), clipName, e->function, e->time));
        }
    }
    // Cleared only after the loop, so events added along the way fire in this same call.
    pending.clear();
}

// Both lists go together, since bindings hold indices into targets.
void PoseMixer::Clear() {
    bindings.clear();
    targets.clear();
}

// Clips that animate the same transform get the same target, which is what lets Add blend them. An
// index is returned because a pointer would not survive the list growing.
int PoseMixer::TargetFor(Transform& transform) {
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].transform.Get() == &transform) return static_cast<int>(i);
    Target t;
    t.transform = Ref<Transform>(&transform);
    targets.push_back(t);
    return static_cast<int>(targets.size()) - 1;
}

// The cache is keyed by the clip alone. A different root has no effect on a clip already bound
// until Clear is called.
int PoseMixer::Bind(const AnimationClip& clip, Transform& root, Component& owner) {
    for (std::size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i].clip == &clip) return static_cast<int>(i);
    Binding binding{&clip, {}};
    for (const ClipCurve& curve : clip.curves) {
        Transform* t = curve.path.empty() ? &root : root.Find(curve.path);
        if (!t) {
            owner.World().Log().WarningOnce(
                fmt::format("clip path {} {} {}", owner.InstanceId(), clip.Name(), curve.path),
                fmt::format("{} on '{}': clip '{}' animates '{}', which is not a descendant; that curve is skipped",
                            owner.Type().Name(), owner.Name(), clip.Name(), curve.path));
        }
        // An unresolved curve still gets an entry, so that targets[c] in Add matches curves[c].
        binding.targets.push_back(t ? TargetFor(*t) : -1);
    }
    bindings.push_back(std::move(binding));
    return static_cast<int>(bindings.size()) - 1;
}

void PoseMixer::Add(int bindingIndex, float clipTime, float weight) {
    if (weight <= 0.0f || bindingIndex < 0) return;
    const Binding& binding = bindings[bindingIndex];
    const AnimationClip& clip = *binding.clip;
    for (std::size_t c = 0; c < clip.curves.size(); ++c) {
        if (binding.targets[c] < 0) continue;
        const ClipCurve& curve = clip.curves[c];
        Target& t = targets[binding.targets[c]];
        // Running weighted averages: each new contribution moves the mean by its share.
        if (!curve.localPosition.empty()) {
            // Each property has its own weight, as a clip may have keys for only some of them.
            // Example: value 0 at weight 0.25, then 4 at 0.75, gives a share of 0.75 / 1 and a
            // mean of 3.
            t.positionWeight += weight;
            const Vec3 v = SampleKeys(curve.localPosition, clipTime);
            // The sum equals the weight for the first contribution, which replaces whatever an
            // earlier layer or frame left in the field.
            t.layerPosition = t.positionWeight == weight
                                  ? v
                                  : t.layerPosition + (v - t.layerPosition) * (weight / t.positionWeight);
        }
        if (!curve.localRotation.empty()) {
            t.rotationWeight += weight;
            const Quat v = SampleKeys(curve.localRotation, clipTime);
            t.layerRotation = t.rotationWeight == weight ? v
                                                         : math::Slerp(t.layerRotation, v, weight / t.rotationWeight);
        }
        if (!curve.localScale.empty()) {
            t.scaleWeight += weight;
            const Vec3 v = SampleKeys(curve.localScale, clipTime);
            t.layerScale = t.scaleWeight == weight ? v : t.layerScale + (v - t.layerScale) * (weight / t.scaleWeight);
        }
        // The comparison is strict, so between equal weights the clip added first decides.
        if (!curve.active.empty() && weight > t.activeWeight) {
            t.activeWeight = weight;  // a step value: the heaviest clip decides
            t.layerActive = SampleKeys(curve.active, clipTime);
        }
    }
}

void PoseMixer::EndLayer(float layerWeight, bool baseLayer) {
    // The base layer ignores its weight and counts in full.
    const float w = baseLayer ? 1.0f : std::clamp(layerWeight, 0.0f, 1.0f);
    for (Target& t : targets) {
        Transform* tr = t.transform ? t.transform.Get() : nullptr;
        // Below the first animated layer sits the transform's own value, so a clip fading in
        // from an empty state starts from where the object stands.
        if (t.positionWeight > 0.0f && tr) {
            const Vec3 below = t.hasPosition ? t.position : tr->LocalPosition();
            // A layer whose clips add up to less than 1 covers what is below only in part; sums
            // above 1 count as 1. With 0 below, a mean of 4, a clip sum of 0.5 and w of 0.5, layer
            // is 2 and the result 1.
            const Vec3 layer = below + (t.layerPosition - below) * std::min(t.positionWeight, 1.0f);
            t.position = below + (layer - below) * w;
            t.hasPosition = true;
        }
        if (t.rotationWeight > 0.0f && tr) {
            const Quat below = t.hasRotation ? t.rotation : tr->LocalRotation();
            t.rotation = math::Slerp(below, math::Slerp(below, t.layerRotation, std::min(t.rotationWeight, 1.0f)), w);
            t.hasRotation = true;
        }
        if (t.scaleWeight > 0.0f && tr) {
            const Vec3 below = t.hasScale ? t.scale : tr->LocalScale();
            const Vec3 layer = below + (t.layerScale - below) * std::min(t.scaleWeight, 1.0f);
            t.scale = below + (layer - below) * w;
            t.hasScale = true;
        }
        // An on/off value cannot be blended, so a layer overrides it only from half weight up.
        if (t.activeWeight > 0.0f && w >= 0.5f) {
            t.active = t.layerActive;
            t.hasActive = true;
        }
        // Reset so the next layer starts its own averages. The has flags stay set until Apply,
        // because they tell the next layer to build on this result.
        t.positionWeight = t.rotationWeight = t.scaleWeight = t.activeWeight = 0.0f;
    }
}

void PoseMixer::Apply() {
    for (Target& t : targets) {
        if (t.transform) {
            Transform& tr = *t.transform;
            // Only real changes: a transform write bumps its version and makes physics resync.
            if (t.hasPosition && tr.LocalPosition() != t.position) tr.SetLocalPosition(t.position);
            if (t.hasRotation && tr.LocalRotation() != t.rotation) tr.SetLocalRotation(t.rotation);
            if (t.hasScale && tr.LocalScale() != t.scale) tr.SetLocalScale(t.scale);
            // Switched last, so an object being turned on already has its new pose.
            if (t.hasActive && tr.GetGameObject().ActiveSelf() != t.active) tr.GetGameObject().SetActive(t.active);
        }
        // Cleared even for a target whose transform is gone. The next frame's lowest animated
        // layer then starts from the transform's own values again.
        t.hasPosition = t.hasRotation = t.hasScale = t.hasActive = false;
    }
}

}  // namespace engine
