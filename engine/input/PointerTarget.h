#pragma once
// What pointers on the screen reach: the interface, which hit-tests them and whose controls write
// the virtual input. Input owns this seam, so its scripts replay touches without knowing the
// interface; the interface registers itself with the virtual input (VirtualInput::SetPointerTarget).
namespace engine {

class PointerTarget {
public:
    // Several pointers at once, each with an id; screen pixels, origin top left. Queued until
    // ProcessPointers.
    virtual void PointerDown(int id, float x, float y) = 0;
    virtual void PointerMove(int id, float x, float y) = 0;
    virtual void PointerUp(int id, float x, float y) = 0;
    // The input step's first act, before the virtual input is latched: what the controls write
    // then counts in that same frame.
    virtual void ProcessPointers() = 0;

protected:
    ~PointerTarget() = default;
};

}  // namespace engine
