/*
 * Turns a pointer's horizontal position into the value of the Slider on the same object. The first
 * pointer to press holds the drag until it goes up or Cancel runs, and its press, moves and
 * release all go through Track.
 */
#include "engine/ui/SliderDrag.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"

namespace engine {

const TypeInfo& SliderDrag::Reflect() {
    static const auto info =
        TypeInfo::For<SliderDrag>("SliderDrag").Inherit(Behaviour::Reflect()).Field("step", &SliderDrag::step);
    return info;
}

void SliderDrag::PointerDown(int id, Vec2 position) {
    if (pointer >= 0) return;
    pointer = id;
    Track(position);
}

void SliderDrag::PointerMove(int id, Vec2 position) {
    if (id == pointer) Track(position);
}

void SliderDrag::PointerUp(int id, Vec2 position, bool) {
    if (id != pointer) return;
    Track(position);
    pointer = -1;
}

void SliderDrag::Track(Vec2 position) {
    Slider* slider = GetGameObject().GetComponent<Slider>();
    ScreenRect rect;
    // The width test also keeps the division below from dividing by zero.
    if (!slider || !GetScreenRect(rect) || rect.size.x <= 0.0f) return;
    const float fraction = std::clamp((position.x - rect.min.x) / rect.size.x, 0.0f, 1.0f);
    const float low = slider->MinValue(), high = slider->MaxValue();
    float value = low + (high - low) * fraction;
    // With a range of 0 to 10 and step 2.5, a pointer at 0.6 of the width gives 6, then round(2.4)
    // = 2 steps, so 5.
    if (step > 0.0f) value = low + std::round((value - low) / step) * step;
    slider->SetValue(value);
}

}  // namespace engine
