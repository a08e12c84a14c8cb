#pragma once
// Lets a pointer (a finger or the free mouse) set the Slider on its object: a press sets the
// value at that point of the bar, a drag follows it, left at the minimum and right at the maximum.
#include "engine/core/TypeInfo.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Slider;

class SliderDrag final : public UiControl {
    ENGINE_REFLECT()
public:
    float step = 0.0f;  // values snap to multiples of this above the minimum; 0: any value

    // Whether a pointer holds it now (a drag in progress).
    bool Dragging() const { return pointer >= 0; }

protected:
    void PointerDown(int id, Vec2 position) override;
    void PointerMove(int id, Vec2 position) override;
    void PointerUp(int id, Vec2 position, bool over) override;
    void Cancel() override { pointer = -1; }

private:
    void Track(Vec2 position);
    int pointer = -1;  // the pointer that drives it; others that land on it are ignored
};

}  // namespace engine
