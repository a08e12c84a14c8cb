#pragma once
// A service that the World drives at fixed points of its frame. The World knows its services
// only through these hooks, so the frame loop needs none of the modules above core.
#include <string>

namespace engine {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void BeforeFrame() {}                                         // first of all, before time moves
    virtual void LatchInput(double unscaledTime) { (void)unscaledTime; }  // the frame's input step
    virtual void FixedStep(float dt) { (void)dt; }                        // after each step's FixedUpdate calls
    virtual void AfterUpdate(float dt) { (void)dt; }                      // after the Update calls
    virtual void Animate(float dt) { (void)dt; }                          // the frame's animation step
    virtual void AfterLateUpdate(float dt) { (void)dt; }                  // last thing before drawing
    virtual void EndOfFrame() {}                                          // after destructions, before a scene load
    virtual void AfterEndOfFrame() {}                                     // last of all: a pending scene load
    virtual void SceneLoaded(const std::string& name) { (void)name; }     // objects created and woken
};

}  // namespace engine
