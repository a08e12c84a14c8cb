#pragma once
// A ribbon behind a moving object (tracers, rocket smoke): points dropped as it moves, fading
// out `time` seconds of game time after they were dropped.
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

struct TrailPoint {
    Vec3 position;  // world, metres
    double time;    // game time it was dropped
};

class TrailRenderer final : public Behaviour {
    ENGINE_REFLECT()
public:
    float time = 0.5f;   // seconds a point lasts
    float width = 0.1f;  // metres at the head, narrowing to 0 at the tail
    Vec4 color{1.0f};
    float minVertexDistance = 0.1f;  // metres the object moves before a new point
    bool emitting = true;            // off: no new points, the old ones fade
    // Drawn no thinner or wider than these many pixels, whatever the distance (a tracer reads at
    // 50 m and never fills the view up close); 0: no bound.
    float minPixelWidth = 0.0f;
    float maxPixelWidth = 0.0f;

    static constexpr std::size_t kMaxPoints = 256;  // beyond it the oldest go

    void Clear();
    std::span<const TrailPoint> Points() const { return points; }  // oldest first

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderState;
    void Advance(double now);
    std::vector<TrailPoint> points;  // reserved to kMaxPoints
};

}  // namespace engine
