#pragma once
// What Animator and Animation share: clips bound to an object's transforms, poses blended by
// weight and layer, and events collected as playback passes them.
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class World;

// Seconds within the clip for an unwrapped playback time.
float ClipTime(const AnimationClip& clip, double time, bool loop);

struct PendingEvent {
    const AnimationClip* clip;
    const ClipEvent* event;
};

// Appends the events that playback passes going from `from` to `to` (unwrapped seconds), in
// order, once per pass including loops. `includeFrom` counts an event exactly at `from` (a fresh
// start), otherwise the interval is (from, to].
void CollectEvents(const AnimationClip& clip, double from, double to, bool loop, bool includeFrom,
                   std::vector<PendingEvent>& out);

// Calls each event's operation on the owner's object, guarded; an operation no behaviour has
// warns once per event. Empties `pending`.
void FireEvents(Component& owner, std::vector<PendingEvent>& pending, std::vector<const ClipEvent*>& warned);

class PoseMixer {
public:
    // Forgets every binding; the next Bind resolves paths again.
    void Clear();
    // Resolves the clip's curve paths under `root` once; returns the binding index. A path that
    // names no descendant warns once and is skipped.
    int Bind(const AnimationClip& clip, Transform& root, Component& owner);

    // One layer at a time: Add every playing clip of the layer, then EndLayer.
    void Add(int binding, float clipTime, float weight);
    void EndLayer(float layerWeight, bool baseLayer);
    // Writes the blended values to the transforms; unanimated properties are left alone.
    void Apply();

private:
    struct Binding {
        const AnimationClip* clip;
        std::vector<int> targets;  // per curve; -1 when the path did not resolve
    };
    struct Target {
        Ref<Transform> transform;
        // This layer's running weighted average.
        Vec3 layerPosition{0.0f}, layerScale{1.0f};
        Quat layerRotation = math::kIdentity;
        float positionWeight = 0.0f, rotationWeight = 0.0f, scaleWeight = 0.0f, activeWeight = 0.0f;
        bool layerActive = true;
        // The frame's result over the layers so far.
        Vec3 position{0.0f}, scale{1.0f};
        Quat rotation = math::kIdentity;
        bool active = true;
        bool hasPosition = false, hasRotation = false, hasScale = false, hasActive = false;
    };
    int TargetFor(Transform& transform);

    std::vector<Binding> bindings;
    std::vector<Target> targets;
};

}  // namespace engine
