/*
 * Describes the cross, glow and arc shapes to the reflection system and works out points along the
 * arc. Each Reflect builds its TypeInfo in a local static on the first call and returns that same
 * object afterwards. The arc's geometry is worked out on demand from the rectangle and scale
 * passed in, so nothing is cached.
 */
#include "engine/ui/Shapes.h"

#include <cmath>

#include "engine/core/FieldCodec.h"

namespace engine {

const TypeInfo& CrossMark::Reflect() {
    static const auto info = TypeInfo::For<CrossMark>("CrossMark")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("color", &CrossMark::color)
                                 .Field("angle", &CrossMark::angle)
                                 .Field("gap", &CrossMark::gap)
                                 .Field("length", &CrossMark::length)
                                 .Field("thickness", &CrossMark::thickness)
                                 .Field("dot", &CrossMark::dot);
    return info;
}

const TypeInfo& EdgeGlow::Reflect() {
    static const auto info = TypeInfo::For<EdgeGlow>("EdgeGlow")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("color", &EdgeGlow::color)
                                 .Field("width", &EdgeGlow::width);
    return info;
}

const TypeInfo& EdgeArc::Reflect() {
    static const auto info = TypeInfo::For<EdgeArc>("EdgeArc")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("color", &EdgeArc::color)
                                 .Field("direction", &EdgeArc::direction)
                                 .Field("spread", &EdgeArc::spread)
                                 .Field("thickness", &EdgeArc::thickness)
                                 .Field("inset", &EdgeArc::inset);
    return info;
}

Vec2 EdgeArc::PointAt(const ScreenRect& rect, float scale, float degrees) const {
    const Vec2 centre = rect.Center();
    // The rectangle is in screen pixels, so the inset is scaled to match. An inset larger than
    // half the rectangle gives a radius of 0 instead of a negative one, which would flip the arc
    // to the opposite side.
    const Vec2 radii = glm::max(Vec2(0.0f), rect.size * 0.5f - Vec2(inset * scale));
    const float radians = glm::radians(degrees);
    // Screen +y is down: the top of the ellipse is at -y.
    return centre + Vec2(std::sin(radians) * radii.x, -std::cos(radians) * radii.y);
}

}  // namespace engine
