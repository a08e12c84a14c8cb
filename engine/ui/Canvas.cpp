#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiControl.h"

namespace engine {
namespace {

// Lower-left origin, +y up, screen pixels.
struct LayoutBox {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
};

// How much the player's HUD settings grow `object`: `place` for its offset from its anchors
// (the HUD scale, so the whole HUD grows about its corners and edges), `size` for its size and
// what is inside it (times the control size for an on-screen control, which grows where it is).
void HudFactors(const GameObject& object, const GameObject& parent, const HudLayout& hud, float& place, float& size) {
    place = size = 1.0f;
    // A child stretched over the whole canvas is a panel (pause, game over) or an area (the look
    // pad), not an element: it and what is in it keep their size, so a panel's buttons stay on
    // screen and the look keeps its speed.
    const UiRect* r = object.GetComponent<UiRect>();
    const bool stretched = r && r->anchorMin == Vec2(0.0f) && r->anchorMax == Vec2(1.0f);
    if (parent.GetComponent<Canvas>() && !stretched && !object.GetComponent<TouchPad>()) place = size = hud.scale;
    if (const UiControl* control = object.GetComponent<UiControl>(); control && control->OnScreenControl())
        size *= hud.controlSize;
}

bool Layout(const GameObject& object, Vec2 screen, const HudLayout* hud, LayoutBox& box, float& scale,
            const Canvas*& canvas) {
    if (const Canvas* c = object.GetComponent<Canvas>()) {
        box = {Vec2(0.0f), screen};
        scale = c->ScaleFactor(screen);
        canvas = c;
        return true;
    }
    const Transform* parent = object.GetTransform().Parent();
    if (!parent || !Layout(parent->GetGameObject(), screen, hud, box, scale, canvas)) return false;
    const HudLayout* adjust = hud && canvas->hud ? hud : nullptr;
    float place = 1.0f, size = 1.0f;
    if (adjust) HudFactors(object, parent->GetGameObject(), *adjust, place, size);
    const float placeScale = scale * place;
    scale *= size;
    if (const UiRect* r = object.GetComponent<UiRect>()) {
        Vec2 anchorMin = r->anchorMin, anchorMax = r->anchorMax, pivot = r->pivot, position = r->anchoredPosition;
        if (adjust && adjust->mirrored) {
            // Mirrored at every level about its parent's middle: the whole HUD mirrors, and what
            // did not overlap still does not.
            anchorMin.x = 1.0f - r->anchorMax.x;
            anchorMax.x = 1.0f - r->anchorMin.x;
            pivot.x = 1.0f - pivot.x;
            position.x = -position.x;
        }
        const Vec2 a0 = box.min + anchorMin * box.size;
        const Vec2 a1 = box.min + anchorMax * box.size;
        const Vec2 extent = glm::max(Vec2(0.0f), (a1 - a0) + r->sizeDelta * scale);
        const Vec2 pivotAt = a0 + (a1 - a0) * pivot + position * placeScale;
        box = {pivotAt - extent * pivot, extent};
    }
    return true;
}

}  // namespace

const TypeInfo& Canvas::Reflect() {
    static const auto info = TypeInfo::For<Canvas>("Canvas")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("referenceResolution", &Canvas::referenceResolution)
                                 .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
                                 .Field("sortOrder", &Canvas::sortOrder)
                                 .Field("hud", &Canvas::hud);
    return info;
}

float Canvas::ScaleFactor(Vec2 screen) const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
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
                                 .Field("sizeDelta", &UiRect::sizeDelta);
    return info;
}

bool ComputeScreenRect(const GameObject& object, Vec2 screen, ScreenRect& out, float* scale, const Canvas** canvas,
                       const HudLayout* hud) {
    LayoutBox box;
    float factor = 1.0f;
    const Canvas* found = nullptr;
    if (!Layout(object, screen, hud, box, factor, found)) return false;
    out.min = Vec2(box.min.x, screen.y - (box.min.y + box.size.y));
    out.size = box.size;
    if (scale) *scale = factor;
    if (canvas) *canvas = found;
    return true;
}

}  // namespace engine
