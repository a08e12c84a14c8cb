#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// Lower-left origin, +y up, screen pixels.
struct LayoutBox {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
};

// How much the player's HUD scale grows `object`, a child of `parent` in a `hud` canvas: the
// canvas's read-outs (texts and bars) grow about their anchors, and what is in them with them.
// A child stretched over the whole canvas is a panel (pause, game over) or an area (the look
// pad), not a read-out: it and what is in it keep their size, so a panel's buttons stay on
// screen and the look keeps its speed. Controls and what holds one keep theirs too: the control
// size sizes them, and a grown read-out stays clear of their corners.
float HudFactor(const GameObject& object, const GameObject& parent, const UiScreen& screen) {
    if (screen.hudScale == 1.0f || !parent.GetComponent<Canvas>()) return 1.0f;
    const UiRect* r = object.GetComponent<UiRect>();
    const bool stretched = r && r->anchorMin == Vec2(0.0f) && r->anchorMax == Vec2(1.0f);
    if (stretched || (r && r->controlLayout) || object.GetComponentInChildren<UiControl>(true)) return 1.0f;
    return screen.hudScale;
}

// The safe area in layout coordinates.
LayoutBox SafeBox(const UiScreen& screen) {
    const ScreenRect safe = screen.SafeRect();
    return {Vec2(safe.min.x, screen.size.y - (safe.min.y + safe.size.y)), safe.size};
}

LayoutBox Intersect(const LayoutBox& a, const LayoutBox& b) {
    const Vec2 lo = glm::max(a.min, b.min);
    const Vec2 hi = glm::min(a.min + a.size, b.min + b.size);
    return {lo, glm::max(Vec2(0.0f), hi - lo)};
}

bool Layout(const GameObject& object, const UiScreen& screen, LayoutBox& box, float& scale, const Canvas*& canvas) {
    if (const Canvas* c = object.GetComponent<Canvas>()) {
        box = {Vec2(0.0f), c->worldSpace ? glm::max(Vec2(0.0f), c->referenceResolution) : screen.size};
        scale = c->ScaleFactor(screen.size);
        canvas = c;
        return true;
    }
    const Transform* parent = object.GetTransform().Parent();
    if (!parent || !Layout(parent->GetGameObject(), screen, box, scale, canvas)) return false;
    if (canvas->hud && !canvas->worldSpace) scale *= HudFactor(object, parent->GetGameObject(), screen);
    if (const UiRect* r = object.GetComponent<UiRect>()) {
        if (r->safeArea) box = Intersect(box, SafeBox(screen));
        Vec2 anchorMin = r->anchorMin, anchorMax = r->anchorMax, pivot = r->pivot, position = r->anchoredPosition;
        if (r->controlLayout) {
            // Scaled about its anchors, so a cluster in a corner grows from that corner.
            scale *= screen.controlScale;
            if (screen.mirrored) {
                anchorMin.x = 1.0f - r->anchorMax.x;
                anchorMax.x = 1.0f - r->anchorMin.x;
                pivot.x = 1.0f - pivot.x;
                position.x = -position.x;
            }
        }
        const Vec2 a0 = box.min + anchorMin * box.size;
        const Vec2 a1 = box.min + anchorMax * box.size;
        const Vec2 size = glm::max(Vec2(0.0f), (a1 - a0) + r->sizeDelta * scale);
        const Vec2 pivotAt = a0 + (a1 - a0) * pivot + position * scale;
        box = {pivotAt - size * pivot, size};
    }
    return true;
}

}  // namespace

const TypeInfo& Canvas::Reflect() {
    static const auto info = TypeInfo::For<Canvas>("Canvas")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("referenceResolution", &Canvas::referenceResolution)
                                 .Field("scaleMode", &Canvas::scaleMode)
                                 .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
                                 .Field("sortOrder", &Canvas::sortOrder)
                                 .Field("worldSpace", &Canvas::worldSpace)
                                 .Field("worldSize", &Canvas::worldSize)
                                 .Field("hud", &Canvas::hud);
    return info;
}

void Canvas::OnEnable() { World().Ui().Register(*this); }
void Canvas::OnDisable() { World().Ui().Unregister(*this); }

ScreenRect UiScreen::SafeRect() const {
    const auto edge = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
    const float left = edge(safeArea.left), top = edge(safeArea.top);
    return {Vec2(left, top),
            glm::max(Vec2(0.0f), size - Vec2(left + edge(safeArea.right), top + edge(safeArea.bottom)))};
}

float Canvas::ScaleFactor(Vec2 screen) const {
    if (worldSpace) return 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    if (scaleMode == CanvasScaleMode::ShortSide)
        return std::min(screen.x, screen.y) / std::min(referenceResolution.x, referenceResolution.y);
    const float match = math::Clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / referenceResolution.x);
    const float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

const TypeInfo& UiRect::Reflect() {
    static const auto info = TypeInfo::For<UiRect>("UiRect")
                                 .Field("anchorMin", &UiRect::anchorMin)
                                 .Field("anchorMax", &UiRect::anchorMax)
                                 .Field("pivot", &UiRect::pivot)
                                 .Field("anchoredPosition", &UiRect::anchoredPosition)
                                 .Field("sizeDelta", &UiRect::sizeDelta)
                                 .Field("safeArea", &UiRect::safeArea)
                                 .Field("controlLayout", &UiRect::controlLayout);
    return info;
}

bool ComputeScreenRect(const GameObject& object, const UiScreen& screen, ScreenRect& out, float* scale,
                       const Canvas** canvas) {
    LayoutBox box;
    float factor = 1.0f;
    const Canvas* found = nullptr;
    if (!Layout(object, screen, box, factor, found) || found->worldSpace) return false;
    out.min = Vec2(box.min.x, screen.size.y - (box.min.y + box.size.y));
    out.size = box.size;
    if (scale) *scale = factor;
    if (canvas) *canvas = found;
    return true;
}

bool ComputeWorldCanvasRect(const GameObject& object, ScreenRect& out, const Canvas** canvas) {
    LayoutBox box;
    float factor = 1.0f;
    const Canvas* found = nullptr;
    // A world-space canvas's layout does not depend on the screen, its insets or the controls.
    UiScreen own;
    own.size = Vec2(1.0f);
    if (!Layout(object, own, box, factor, found) || !found->worldSpace) return false;
    out.min = Vec2(box.min.x, found->referenceResolution.y - (box.min.y + box.size.y));
    out.size = box.size;
    if (canvas) *canvas = found;
    return true;
}

}  // namespace engine
