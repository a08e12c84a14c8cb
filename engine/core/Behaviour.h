#pragma once
// A component with an enabled flag and the per-frame, physics and lifecycle hooks.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    // The reflection list every behaviour inherits: its "enabled" flag.
    static const TypeInfo& Reflect();
    bool IsEnabled() const override { return enabled; }
    bool Enabled() const { return enabled; }
    // Switching off runs OnDisable at once; switching on runs OnEnable (and Awake if due).
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Timed routines; they end with this behaviour's object. Starting runs the first step now.
    void StartRoutine(Routine routine);
    void StopAllRoutines();
    // Calls the reflected operation `name` after `delay`, then every `period` seconds of game time.
    void InvokeRepeating(const std::string& name, float delay, float period);
    // Calls the reflected operation `name` once after `delay` seconds of game time.
    void Invoke(const std::string& name, float delay);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Physics events; the physics service calls these after each step.
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }

protected:
    // The base versions mark the hook unused so the World stops calling it.
    virtual void Update() { StopWanting(wantsUpdate); }
    virtual void FixedUpdate() { StopWanting(wantsFixedUpdate); }
    virtual void LateUpdate() { StopWanting(wantsLateUpdate); }

private:
    friend class World;
    void StopWanting(bool& hook);  // tells the World to stop calling that hook
    bool enabled = true;
    bool wantsUpdate = true;
    bool wantsFixedUpdate = true;
    bool wantsLateUpdate = true;
    std::uint32_t dispatchIndex = UINT32_MAX;  // slot in the World's dispatch arrays
};

}  // namespace engine
