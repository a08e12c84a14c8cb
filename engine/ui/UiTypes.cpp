/*
 * Passes what each interface component's static Reflect() returns to the registry the caller
 * supplies, from the canvas and graphics through to the touch controls.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/SliderDrag.h"
#include "engine/ui/TouchControls.h"

namespace engine {

// Nothing is discovered automatically: a new component needs its header included above and its own
// line here before this function hands it over.
void RegisterUiTypes(TypeRegistry& registry) {
    registry.Register(Canvas::Reflect());
    registry.Register(UiRect::Reflect());
    registry.Register(Text::Reflect());
    registry.Register(Slider::Reflect());
    registry.Register(SliderDrag::Reflect());
    registry.Register(Image::Reflect());
    registry.Register(CrossMark::Reflect());
    registry.Register(EdgeGlow::Reflect());
    registry.Register(EdgeArc::Reflect());
    registry.Register(Button::Reflect());
    registry.Register(Joystick::Reflect());
    registry.Register(TouchPad::Reflect());
    registry.Register(TouchButton::Reflect());
}

}  // namespace engine
