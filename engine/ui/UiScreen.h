#pragma once
// What an interface layout is computed for: the screen, its safe area and the player's control
// settings; and the rectangles it gives.
#include "engine/math/Math.h"

namespace engine {

// Screen pixels, origin at the top left, +y down.
struct ScreenRect {
    Vec2 min{0.0f};   // top-left corner, pixels
    Vec2 size{0.0f};  // pixels
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x && point.y <= min.y + size.y;
    }
    Vec2 Center() const { return min + size * 0.5f; }
};

// Screen pixels at each edge that the platform covers or reserves.
struct UiInsets {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// What a layout is computed for.
struct UiScreen {
    Vec2 size{1280.0f, 720.0f};  // pixels
    UiInsets safeArea;
    float controlScale = 1.0f;  // control-layout rects' sizes and offsets, times this
    bool mirrored = false;      // control-layout rects swap left and right (a left-handed layout)
    float hudScale = 1.0f;      // a `hud` canvas's elements (UiSystem::SetHudStyle), times this

    // The screen less the insets (never less than nothing).
    ScreenRect SafeRect() const;
};

}  // namespace engine
