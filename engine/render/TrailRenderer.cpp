/*
 * Keeps a trail's points in the order they were dropped, oldest first. Each frame RenderState
 * calls Advance with the game time, which removes expired points and then may add one at the
 * object's position.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/render/RenderState.h"

namespace engine {

const TypeInfo& TrailRenderer::Reflect() {
    static const auto info = TypeInfo::For<TrailRenderer>("TrailRenderer")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("time", &TrailRenderer::time)
                                 .Field("width", &TrailRenderer::width)
                                 .Field("color", &TrailRenderer::color)
                                 .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
                                 .Field("emitting", &TrailRenderer::emitting)
                                 .Field("minPixelWidth", &TrailRenderer::minPixelWidth)
                                 .Field("maxPixelWidth", &TrailRenderer::maxPixelWidth)
                                 .Operation("Clear", &TrailRenderer::Clear);
    return info;
}

void TrailRenderer::Clear() { points.clear(); }

void TrailRenderer::OnEnable() {
    points.reserve(kMaxPoints);
    points.clear();  // a trail shown again must not draw a line from where it was hidden
    World().Render().Add(*this);
}

void TrailRenderer::OnDisable() { World().Render().Remove(*this); }

void TrailRenderer::Advance(double now) {
    // Times rise along the list, so the first live point ends the expired run. With time = 0.5 and
    // now = 10, a point from 9.5 goes and one from 9.6 stays.
    const auto expired = std::find_if(points.begin(), points.end(),
                                      [&](const TrailPoint& p) { return now - p.time < time; });
    points.erase(points.begin(), expired);
    if (!emitting) return;
    const Vec3 here = GetTransform().Position();
    // Measured from the last point kept, not the last frame, so slow movement adds up until it
    // earns a point.
    if (!points.empty() && glm::length(here - points.back().position) < minVertexDistance) return;
    // Making room first keeps the list within its reserved capacity.
    if (points.size() >= kMaxPoints) points.erase(points.begin());
    points.push_back({here, now});
}

}  // namespace engine
