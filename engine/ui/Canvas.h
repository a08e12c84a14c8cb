#pragma once
// Canvases that scale to the screen, and anchored rectangles laid out inside them.
//
// Layout works like a designer expects from anchors: anchors, pivot and positions are measured
// from the parent's lower-left corner with +y up, in reference pixels (pixels at the canvas's
// reference resolution, scaled by the canvas's scale factor). The result, ScreenRect, is in
// screen pixels with the origin at the top left and +y down, as pointers and drawing use.
//
// A layout is computed for a UiScreen: the screen's size, the safe area the platform leaves
// (insets for a notch or rounded corners; zero on a desktop) and the player's control settings.
// A rect marked `safeArea` anchors inside its parent's rectangle less those insets; a rect
// marked `controlLayout` (the on-screen thumb controls) is measured in reference pixels times
// the control scale, it and everything in it, and is mirrored left for right when asked.
#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/math/Math.h"
#include "engine/ui/UiScreen.h"

namespace engine {

enum class CanvasScaleMode {
    MatchWidthOrHeight,  // a blend of the width's and the height's ratios (matchWidthOrHeight)
    ShortSide,           // the short sides' ratio: the same reference pixels across either orientation
};

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::pair<CanvasScaleMode, const char*> kNames[] = {
        {CanvasScaleMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
        {CanvasScaleMode::ShortSide, "ShortSide"},
    };
};

// The root of an interface. A screen-space canvas covers the whole screen. A world-space one is
// a panel in the scene (an enemy's health bar): a rectangle of `referenceResolution` reference
// pixels, shown `worldSize` metres across, centred on its object and turned to face the camera,
// hidden by what stands in front of it. World-space canvases show their images and sliders; they
// take no pointers and are not part of the screen's draw order.
class Canvas final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;  // 0 scales with the width, 1 with the height, between: blend in log space
    int sortOrder = 0;                // higher draws above and takes pointers first
    bool worldSpace = false;
    Vec2 worldSize{1.0f, 0.1f};  // metres, width and height, of a world-space canvas
    bool hud = false;            // the game's HUD: takes the player's HUD scale and control opacity

    // Screen pixels per reference pixel (1 for a world-space canvas: it has no screen).
    float ScaleFactor(Vec2 screenSize) const;

protected:
    // Live canvases are on the interface's list (UiSystem::Canvases).
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    bool registered = false;
};

// An anchored rectangle inside the parent's (or the canvas's) rectangle. The object's Transform
// stays its scene transform; the interface reads only this.
class UiRect final : public Component {
    ENGINE_REFLECT()
public:
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle, from its lower left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};             // fraction of this rectangle that anchoredPosition places
    Vec2 anchoredPosition{0.0f, 0.0f};  // pivot's offset from the anchors' reference point
    Vec2 sizeDelta{100.0f, 100.0f};     // size beyond the anchors' span
    bool safeArea = false;              // anchors measure from the parent's rectangle less the safe-area insets
    bool controlLayout = false;         // follows the control scale and the mirror flag (see the top)
};

// The object's rectangle: its own UiRect inside its parent's rectangle, up to the nearest Canvas
// on it or above it (the whole screen). Objects without a UiRect take their parent's. False when
// no canvas is on it or above it, or the nearest is world-space. `scale` and `canvas` receive the
// canvas's factor and itself. `scale` is screen pixels per reference pixel there: the canvas's
// factor, times the HUD scale inside a `hud` canvas's element, times the control scale inside a
// control-layout rect.
bool ComputeScreenRect(const GameObject& object, const UiScreen& screen, ScreenRect& out, float* scale = nullptr,
                       const Canvas** canvas = nullptr);

// The same layout inside the nearest world-space canvas, in its reference pixels from its top left
// (+y down); false when the nearest canvas is not world-space, or there is none.
bool ComputeWorldCanvasRect(const GameObject& object, ScreenRect& out, const Canvas** canvas = nullptr);

}  // namespace engine
