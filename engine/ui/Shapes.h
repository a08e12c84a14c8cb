#pragma once
// Line shapes the interface draws inside a rectangle, for feedback drawn over the view: a cross
// (a crosshair, a hit marker), a glow along the edges (a damage flash, a vignette) and an arc on
// the edge (where a hit came from). Like text they take no pointers. Sizes are in reference
// pixels, scaled with the canvas; angles in degrees.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Four lines around the rectangle's centre, turned by `angle` (0: a plus, 45: an ×), each from
// `gap` out to `gap` + `length`, with an optional dot in the middle.
class CrossMark final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float angle = 0.0f;      // degrees, clockwise on screen
    float gap = 4.0f;        // reference pixels from the centre to each line's start
    float length = 8.0f;     // reference pixels
    float thickness = 2.0f;  // reference pixels
    bool dot = false;        // a dot of the line's thickness at the centre
};

// A colour at the rectangle's edges fading to nothing `width` inward.
class EdgeGlow final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec4 color{1.0f, 0.0f, 0.0f, 0.5f};
    float width = 120.0f;  // reference pixels
};

// A stretch of the ellipse inscribed in the rectangle (less `inset`), centred on `direction`:
// 0 at the top, 90 on the right, 180 at the bottom, 270 on the left.
class EdgeArc final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec4 color{1.0f, 0.2f, 0.1f, 0.9f};
    float direction = 0.0f;   // degrees, clockwise from the top
    float spread = 40.0f;     // degrees of the ellipse the arc covers
    float thickness = 10.0f;  // reference pixels
    float inset = 24.0f;      // reference pixels from the rectangle's edges to the arc's middle line

    // The point on the arc's middle line at `degrees` (clockwise from the top), on a rectangle
    // at `scale` screen pixels per reference pixel; the arc's midpoint at `direction`.
    Vec2 PointAt(const ScreenRect& rect, float scale, float degrees) const;
    Vec2 MidPoint(const ScreenRect& rect, float scale) const { return PointAt(rect, scale, direction); }
};

}  // namespace engine
