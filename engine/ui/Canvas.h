#pragma once
// Canvases that scale to the screen, and anchored rectangles laid out inside them.
//
// Layout works like a designer expects from anchors: anchors, pivot and positions are measured
// from the parent's lower-left corner with +y up, in reference pixels (pixels at the canvas's
// reference resolution, scaled by the canvas's scale factor). The result, ScreenRect, is in
// screen pixels with the origin at the top left and +y down, as pointers and drawing use.
#include "engine/assets/TypeInfo.h"
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

struct ScreenRect {
    Vec2 min{0.0f};   // top-left corner, pixels
    Vec2 size{0.0f};  // pixels
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x && point.y <= min.y + size.y;
    }
    Vec2 Center() const { return min + size * 0.5f; }
};

// The player's settings for the HUD, taken by canvases marked `hud` (the UiSystem keeps them).
struct HudLayout {
    float scale = 1.0f;           // the HUD's elements (children of the canvas), times their size;
                                  // panels stretched over the canvas and the look pad keep theirs
    float controlSize = 1.0f;     // on-screen joystick and touch buttons, times their size (in place)
    float controlOpacity = 1.0f;  // and times their opacity, when drawn
    bool mirrored = false;        // left and right swapped (a left-handed layout)
};

// The root of an interface: covers the whole screen.
class Canvas final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;  // 0 scales with the width, 1 with the height, between: blend in log space
    int sortOrder = 0;                // higher draws above and takes pointers first
    bool hud = false;                 // the game's HUD: laid out with the player's HudLayout

    // Screen pixels per reference pixel.
    float ScaleFactor(Vec2 screenSize) const;
};

// An anchored rectangle inside the parent's (or the canvas's) rectangle. The object's Transform
// stays its scene transform; the interface reads only this.
class UiRect final : public Component {
    ENGINE_REFLECT()
public:
    Vec2 anchorMin{0.5f, 0.5f};          // fractions of the parent rectangle, from its lower left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};              // fraction of this rectangle that anchoredPosition places
    Vec2 anchoredPosition{0.0f, 0.0f};   // pivot's offset from the anchors' reference point
    Vec2 sizeDelta{100.0f, 100.0f};      // size beyond the anchors' span
};

// The object's rectangle: its own UiRect inside its parent's rectangle, up to the nearest Canvas
// on it or above it (the whole screen). Objects without a UiRect take their parent's. False when
// no canvas is on it or above it. `scale` receives the screen pixels per reference pixel the
// object is laid out at (the canvas's factor, times the HUD's where it applies), `canvas` the
// canvas. With `hud`, a canvas marked `hud` is laid out with it.
bool ComputeScreenRect(const GameObject& object, Vec2 screenSize, ScreenRect& out, float* scale = nullptr,
                       const Canvas** canvas = nullptr, const HudLayout* hud = nullptr);

}  // namespace engine
