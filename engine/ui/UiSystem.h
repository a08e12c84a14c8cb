#pragma once
// The interface service: canvases, their controls and pointer hit-testing.
//
// Pointer events (several pointers at once, each with an id; screen pixels, origin top left)
// are queued and processed at the start of the World's input step, before the virtual input is
// latched: what a control writes into it (axes, buttons, the touch pad's movement) is seen by
// Update in that same frame, like a latched key. Button clicks run there too, each guarded.
// A pointer belongs to the topmost live control it went down on until it goes up; a button
// clicks when the pointer goes up over it.
//
// Topmost means drawn last (DrawOrder): canvases by sort order, then in creation order; within
// one, depth first, a parent before its children and children in sibling order. A pointer goes
// to whatever is topmost under it among controls and images: a control takes it, an image that
// belongs to no control (a panel's background) swallows it, so a panel covers what lies below.
//
// World-space canvases (health bars over enemies) are drawn in the scene, not here: they and
// their trees are left out of the draw order and take no pointers.
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/PointerTarget.h"
#include "engine/math/Math.h"
#include "engine/ui/Canvas.h"

namespace engine {

class World;
class UiControl;

class UiSystem final : public Subsystem, public PointerTarget {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    void SetScreenSize(float width, float height);
    Vec2 ScreenSize() const { return screen.size; }
    // Pixels at each edge that the platform covers (a notch, rounded corners, a home bar); the
    // client sets them, zero on a desktop. Negative or non-finite insets count as zero.
    void SetSafeArea(UiInsets insets) { screen.safeArea = insets; }
    // The player's control settings: control-layout rects scaled by `scale` (positive, else 1)
    // and, when `mirrored`, swapped left for right.
    void SetControlLayout(float scale, bool mirrored);
    // The player's HUD settings, for canvases marked `hud`: their elements' scale (positive, else
    // 1) and the on-screen controls' opacity ([0, 1]).
    void SetHudStyle(float scale, float controlOpacity);
    const UiScreen& Screen() const { return screen; }
    // Taller than wide.
    bool Portrait() const { return screen.size.y > screen.size.x; }

    void PointerDown(int id, float x, float y) override;
    void PointerMove(int id, float x, float y) override;
    void PointerUp(int id, float x, float y) override;

    // The object's rectangle on this screen; false when it is on no canvas.
    bool GetScreenRect(const GameObject& object, ScreenRect& out, float* scale = nullptr) const;
    // Screen pixels per reference pixel of the object's canvas itself, without the HUD settings;
    // 1 when it is on no canvas.
    float CanvasFactor(const GameObject& object) const;
    // What the object's colours are multiplied by in alpha: the player's control opacity for
    // on-screen controls (and what is drawn inside them) on a HUD canvas, else 1.
    float Opacity(const GameObject& object) const;
    // The live control that a pointer going down here reaches, or null: none there, or the
    // topmost thing there is an image covering what is below.
    UiControl* ControlAt(Vec2 position) const;
    // Every object shown on the screen's interface, in the order it is drawn (later over earlier).
    void DrawOrder(std::vector<GameObject*>& out) const;
    // Live canvases, in the order they went live; world-space ones included.
    const std::vector<Canvas*>& Canvases() const { return canvases; }
    // The control that pointer `id` is captured by, or null.
    UiControl* CapturedBy(int id) const;
    // Live controls, in the order they went live.
    const std::vector<UiControl*>& Controls() const { return controls; }

    // --- For the engine -------------------------------------------------------------------
    void ProcessPointers() override;  // the input step's first act (see the top of this file)
    void Register(UiControl& control);
    void Unregister(UiControl& control);
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    enum class Phase { Down, Move, Up };
    struct PointerEvent {
        Phase phase;
        int id;
        Vec2 position;
    };
    struct Capture {
        int id;
        UiControl* control;
    };
    void Release(int id, Vec2 position, bool checkOver);

    World& world;
    UiScreen screen;
    float controlOpacity = 1.0f;
    std::vector<PointerEvent> events;
    std::vector<Capture> captures;
    std::vector<UiControl*> controls;
    std::vector<Canvas*> canvases;
    mutable std::vector<Canvas*> roots;  // DrawOrder's, kept for its room
};

}  // namespace engine
