/*
 * Links a control to the World's UiSystem: enabling lists it there, disabling removes it and
 * cancels held pointers, and rectangle and scale queries go there too.
 */
#include "engine/ui/UiControl.h"

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiControl::OnEnable() { World().Ui().Register(*this); }
void UiControl::OnDisable() { World().Ui().Unregister(*this); }

bool UiControl::GetScreenRect(ScreenRect& out) const { return World().Ui().GetScreenRect(GetGameObject(), out); }

float UiControl::CanvasScale() const {
    ScreenRect rect;
    float scale = 1.0f;
    if (!World().Ui().GetScreenRect(GetGameObject(), rect, &scale)) return 1.0f;
    return scale;
}

}  // namespace engine
