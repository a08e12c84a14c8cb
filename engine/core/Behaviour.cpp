/*
 * Forwards a behaviour's switching, routines and timers to WorldInternal; the only state changed
 * here is the enabled flag and the hook flags. Calls that start something check first that the
 * component is alive, while those that stop or query do not.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"

namespace engine {

const TypeInfo& Behaviour::Reflect() {
    static const auto info =
        TypeInfo::For<Behaviour>("Behaviour").Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled);
    return info;
}

// Reached from the base Update, FixedUpdate and LateUpdate, so an override that calls its base
// version marks its own hook unused.
void Behaviour::StopWanting(bool& hook) {
    hook = false;
    WorldInternal::HookUnused(World(), *this);
}

void Behaviour::SetEnabled(bool on) {
    if (enabled == on) return;
    // Set before the World is told, so whatever it runs in answer sees the new state.
    enabled = on;
    if (GameObject* o = owner; o && !IsDestroyed()) WorldInternal::ComponentSwitched(o->World(), *this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled && owner && !IsDestroyed() && owner->ActiveInHierarchy(); }

void Behaviour::StartRoutine(Routine routine) {
    CheckAlive("StartRoutine");
    WorldInternal::StartRoutine(World(), *this, std::move(routine));
}

void Behaviour::StopAllRoutines() { WorldInternal::StopRoutines(World(), *this); }

void Behaviour::InvokeRepeating(const std::string& name, float delay, float period) {
    CheckAlive("InvokeRepeating");
    WorldInternal::AddTimer(World(), *this, name, delay, period, true);
}

void Behaviour::Invoke(const std::string& name, float delay) {
    CheckAlive("Invoke");
    WorldInternal::AddTimer(World(), *this, name, delay, 0.0f, false);
}

void Behaviour::CancelInvoke(const std::string& name) { WorldInternal::CancelTimers(World(), *this, &name); }
void Behaviour::CancelInvoke() { WorldInternal::CancelTimers(World(), *this, nullptr); }
bool Behaviour::IsInvoking(const std::string& name) const { return WorldInternal::HasTimer(World(), *this, name); }

}  // namespace engine
