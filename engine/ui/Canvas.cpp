#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// Lower-left origin, +y up, screen pixels.
struct LayoutBox {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
};

bool Layout(const GameObject& object, Vec2 screen, LayoutBox& box, float& scale, const Canvas*& canvas) {
    if (const Canvas* c = object.GetComponent<Canvas>()) {
        box = {Vec2(0.0f), c->worldSpace ? glm::max(Vec2(0.0f), c->referenceResolution) : screen};
        scale = c->ScaleFactor(screen);
        canvas = c;
        return true;
    }
    const Transform* parent = object.GetTransform().Parent();
    if (!parent || !Layout(parent->GetGameObject(), screen, box, scale, canvas)) return false;
    if (const UiRect* r = object.GetComponent<UiRect>()) {
        const Vec2 a0 = box.min + r->anchorMin * box.size;
        const Vec2 a1 = box.min + r->anchorMax * box.size;
        const Vec2 size = glm::max(Vec2(0.0f), (a1 - a0) + r->sizeDelta * scale);
        const Vec2 pivotAt = a0 + (a1 - a0) * r->pivot + r->anchoredPosition * scale;
        box = {pivotAt - size * r->pivot, size};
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
                                 .Field("worldSpace", &Canvas::worldSpace)
                                 .Field("worldSize", &Canvas::worldSize);
    return info;
}

void Canvas::OnEnable() { World().Ui().Register(*this); }
void Canvas::OnDisable() { World().Ui().Unregister(*this); }

float Canvas::ScaleFactor(Vec2 screen) const {
    if (worldSpace) return 1.0f;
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

bool ComputeScreenRect(const GameObject& object, Vec2 screen, ScreenRect& out, float* scale, const Canvas** canvas) {
    LayoutBox box;
    float factor = 1.0f;
    const Canvas* found = nullptr;
    if (!Layout(object, screen, box, factor, found) || found->worldSpace) return false;
    out.min = Vec2(box.min.x, screen.y - (box.min.y + box.size.y));
    out.size = box.size;
    if (scale) *scale = factor;
    if (canvas) *canvas = found;
    return true;
}

bool ComputeWorldCanvasRect(const GameObject& object, ScreenRect& out, const Canvas** canvas) {
    LayoutBox box;
    float factor = 1.0f;
    const Canvas* found = nullptr;
    // A world-space canvas's layout does not depend on the screen.
    if (!Layout(object, Vec2(1.0f), box, factor, found) || !found->worldSpace) return false;
    out.min = Vec2(box.min.x, found->referenceResolution.y - (box.min.y + box.size.y));
    out.size = box.size;
    if (canvas) *canvas = found;
    return true;
}

}  // namespace engine
