/*
 * Collects pointer events, finds the control each press lands on and delivers that pointer's later
 * events to the same control. The PointerDown, PointerMove and PointerUp calls only queue;
 * ProcessPointers later replays the queue in order, then gives each listed control its FrameStart.
 * A press is hit-tested against the draw order from the top down and recorded in captures, and
 * each capture is matched by one count in its control's pointerCount. Release and Unregister are
 * the two ways a capture ends, and both keep that count in step.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiControl.h"

namespace engine {

UiSystem::UiSystem(World& world) : world(world) {
    events.reserve(32);
    captures.reserve(16);
    controls.reserve(32);
    // Screen pointers (the client's, replayed touches) come here; the virtual input lets us
    // handle them at the start of its input step, before it latches.
    world.VirtualInput().SetPointerTarget(this);
}

// The virtual input must still exist here, and clearing the target keeps it from calling a
// destroyed object.
UiSystem::~UiSystem() { world.VirtualInput().SetPointerTarget(nullptr); }

void UiSystem::SetScreenSize(float width, float height) {
    // Keeps both sides at 1 pixel or more. NaN also becomes 1, because std::max returns its first
    // argument when the comparison is false.
    screen.size = Vec2(std::max(1.0f, width), std::max(1.0f, height));
}

void UiSystem::SetControlLayout(float scale, bool mirrored) {
    screen.controlScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    screen.mirrored = mirrored;
}

void UiSystem::SetHudStyle(float scale, float opacity) {
    screen.hudScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    // NaN has to be caught before the clamp, which would let it through.
    controlOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}

void UiSystem::PointerDown(int id, float x, float y) { events.push_back({Phase::Down, id, Vec2(x, y)}); }
void UiSystem::PointerMove(int id, float x, float y) { events.push_back({Phase::Move, id, Vec2(x, y)}); }
void UiSystem::PointerUp(int id, float x, float y) { events.push_back({Phase::Up, id, Vec2(x, y)}); }

bool UiSystem::GetScreenRect(const GameObject& object, ScreenRect& out, float* scale) const {
    return ComputeScreenRect(object, screen, out, scale);
}

float UiSystem::CanvasFactor(const GameObject& object) const {
    ScreenRect rect;
    const Canvas* canvas = nullptr;
    if (!ComputeScreenRect(object, screen, rect, nullptr, &canvas) || !canvas) return 1.0f;
    return canvas->ScaleFactor(screen.size);
}

float UiSystem::Opacity(const GameObject& object) const {
    if (controlOpacity >= 1.0f) return 1.0f;
    const Canvas* canvas = object.GetComponentInParent<Canvas>();
    if (!canvas || !canvas->hud) return 1.0f;
    // Climbs from the object to just below the nearest Canvas. An image inside a joystick finds
    // the joystick on the way and takes its opacity, while a control above a nested canvas has no
    // effect on what is inside that canvas.
    for (const GameObject* o = &object; o && !o->GetComponent<Canvas>();) {
        if (const UiControl* c = o->GetComponent<UiControl>(); c && c->OnScreenControl()) return controlOpacity;
        const Transform* parent = o->GetTransform().Parent();
        o = parent ? &parent->GetGameObject() : nullptr;
    }
    return 1.0f;
}

namespace {

template <class T>
T* LiveOn(const GameObject& object) {
    T* t = object.GetComponent<T>();
    return t && t->IsActiveAndEnabled() ? t : nullptr;
}

// A switched-off canvas hides its whole tree, nested or not; a world-space one is drawn in the scene.
void AppendShown(GameObject& object, std::vector<GameObject*>& out) {
    if (!object.ActiveInHierarchy()) return;
    if (const auto* canvas = object.GetComponent<Canvas>(); canvas && (!canvas->IsEnabled() || canvas->worldSpace))
        return;
    out.push_back(&object);
    for (Transform* child : object.GetTransform().Children()) AppendShown(child->GetGameObject(), out);
}

}  // namespace

void UiSystem::DrawOrder(std::vector<GameObject*>& out) const {
    out.clear();
    // The live canvases' roots, not a walk of the World: an object's first canvas speaks for it,
    // and ties in sort order go by creation, which is the World's order of its objects.
    roots.clear();
    for (Canvas* canvas : canvases) {
        GameObject& object = canvas->GetGameObject();
        if (object.IsDestroyRequested() || canvas->worldSpace || !canvas->IsActiveAndEnabled()) continue;
        // With two canvases on one object, only the first may add the tree, or it would be listed
        // twice.
        if (object.GetComponent<Canvas>() != canvas) continue;
        const Transform* parent = object.GetTransform().Parent();
        if (parent && parent->GetGameObject().GetComponentInParent<Canvas>()) continue;  // drawn with its root
        roots.push_back(canvas);
    }
    std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        // std::sort does not keep equal elements in order, so the id settles ties. The canvases
        // list can't do that, since its order changes when a canvas is disabled and enabled again.
        return a->GetGameObject().InstanceId() < b->GetGameObject().InstanceId();
    });
    for (Canvas* root : roots) AppendShown(root->GetGameObject(), out);
}

UiControl* UiSystem::ControlAt(Vec2 position) const {
    std::vector<GameObject*> shown;
    DrawOrder(shown);
    // Goes backwards through the draw order, so the first hit is what the player sees on top. A
    // panel image over a button ends the search with null, while an icon image inside a button
    // leads to that button.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        GameObject& object = **it;
        UiControl* control = LiveOn<UiControl>(object);
        // A canvas's own image is never drawn, so it covers nothing.
        const bool covers = LiveOn<Image>(object) && !object.GetComponent<Canvas>();
        if (!control && !covers) continue;
        ScreenRect rect;
        if (!ComputeScreenRect(object, screen, rect) || !rect.Contains(position)) continue;
        // An object with both a control and an image counts as the control.
        if (control) return control;
        // An image inside a control is part of it; any other covers what is drawn below it.
        UiControl* owner = object.GetComponentInParent<UiControl>();
        // An image inside a disabled control still covers what is below it, so the pointer reaches
        // nothing.
        return owner && owner->IsActiveAndEnabled() ? owner : nullptr;
    }
    return nullptr;
}

UiControl* UiSystem::CapturedBy(int id) const {
    for (const Capture& c : captures)
        if (c.id == id) return c.control;
    return nullptr;
}

void UiSystem::ProcessPointers() {
    // Events queued by what runs here (a click's operation) wait for the next frame.
    const std::size_t n = events.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because a handler that queues an event can make the vector reallocate and leave
        // a reference dangling.
        const PointerEvent e = events[i];
        switch (e.phase) {
            case Phase::Down: {
                // Releasing first keeps each id to one capture at most. Passing false reports the
                // pointer as not over the control, so the lost up can't count as a click.
                if (CapturedBy(e.id)) Release(e.id, e.position, false);  // its up was lost
                UiControl* c = ControlAt(e.position);
                if (!c) break;
                // The capture and count are recorded before the handler runs, so a control that
                // disables itself in PointerDown is found by Unregister and gets its Cancel.
                captures.push_back({e.id, c});
                ++c->pointerCount;
                world.Guarded(c, "PointerDown", [&] { c->PointerDown(e.id, e.position); });
                break;
            }
            case Phase::Move:
                if (UiControl* c = CapturedBy(e.id))
                    world.Guarded(c, "PointerMove", [&] { c->PointerMove(e.id, e.position); });
                break;
            case Phase::Up: Release(e.id, e.position, true); break;
        }
    }
    // Removes just the n events handled above; those queued meanwhile stay at the front for the
    // next call.
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
    // Goes by index and rereads the size, because a FrameStart that enables or disables a control
    // changes this list and would invalidate iterators.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        UiControl* c = controls[i];
        world.Guarded(c, "FrameStart", [c] { c->FrameStart(); });
    }
}

void UiSystem::Release(int id, Vec2 position, bool checkOver) {
    auto it = std::find_if(captures.begin(), captures.end(), [id](const Capture& c) { return c.id == id; });
    // A pointer that went down on no control has no capture, so its up ends here.
    if (it == captures.end()) return;
    UiControl* c = it->control;
    // The capture and count go before PointerUp is called: TouchButton relies on the count
    // covering only the fingers that remain. The control pointer is copied first because erase
    // invalidates the iterator.
    captures.erase(it);
    --c->pointerCount;
    ScreenRect rect;
    // Uses the control's rectangle at the time of release, so one that moved during the press is
    // tested where it is now.
    const bool over = checkOver && c->IsActiveAndEnabled() && GetScreenRect(c->GetGameObject(), rect) &&
                      rect.Contains(position);
    world.Guarded(c, "PointerUp", [&] { c->PointerUp(id, position, over); });
}

void UiSystem::Register(UiControl& control) {
    // A second entry in the list would run the control's FrameStart twice a frame.
    if (control.registered) return;
    control.registered = true;
    controls.push_back(&control);
}

void UiSystem::Register(Canvas& canvas) {
    if (canvas.registered) return;
    canvas.registered = true;
    canvases.push_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas) {
    if (!canvas.registered) return;
    canvas.registered = false;
    std::erase(canvases, &canvas);
}

void UiSystem::Unregister(UiControl& control) {
    if (!control.registered) return;
    control.registered = false;
    std::erase(controls, &control);
    // Read before the count is cleared, as it decides whether Cancel is due. A control with no
    // pointers on it is removed without a Cancel.
    const bool held = control.pointerCount > 0;
    std::erase_if(captures, [&](const Capture& c) { return c.control == &control; });
    control.pointerCount = 0;
    // Comes last, so the control already reads as not pressed inside Cancel. Later moves and ups
    // of the dropped pointers find no capture and do nothing.
    if (held) control.Cancel();
}

}  // namespace engine
