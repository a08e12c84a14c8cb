#pragma once
// A platform service that the World drives at fixed points of its frame.
#include <string>

namespace engine {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void FixedStep(float dt) { (void)dt; }       // after each step's FixedUpdate calls
    virtual void AfterUpdate(float dt) { (void)dt; }     // after the Update calls
    virtual void Animate(float dt) { (void)dt; }         // the frame's animation step
    virtual void AfterLateUpdate(float dt) { (void)dt; } // last thing before drawing
    virtual void EndOfFrame() {}                          // after destructions, before a scene load
    virtual void SceneLoaded(const std::string& name) { (void)name; }  // objects created and woken
};

}  // namespace engine
