#include "engine/core/Behaviour.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

const TypeInfo& Behaviour::Reflect() {
    static const auto info = TypeInfo::For<Behaviour>("Behaviour").Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled);
    return info;
}

void Behaviour::StopWanting(bool& hook) {
    hook = false;
    World().HookUnused(*this);
}

void Behaviour::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    if (GameObject* o = owner; o && !IsDestroyed()) o->World().ComponentSwitched(*this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled && owner && !IsDestroyed() && owner->ActiveInHierarchy(); }

void Behaviour::StartRoutine(Routine routine) {
    CheckAlive("StartRoutine");
    World().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopAllRoutines() { World().StopRoutines(*this); }

void Behaviour::InvokeRepeating(const std::string& name, float delay, float period) {
    CheckAlive("InvokeRepeating");
    World().AddTimer(*this, name, delay, period, true);
}

void Behaviour::Invoke(const std::string& name, float delay) {
    CheckAlive("Invoke");
    World().AddTimer(*this, name, delay, 0.0f, false);
}

void Behaviour::CancelInvoke(const std::string& name) { World().CancelTimers(*this, &name); }
void Behaviour::CancelInvoke() { World().CancelTimers(*this, nullptr); }
bool Behaviour::IsInvoking(const std::string& name) const { return World().HasTimer(*this, name); }

}  // namespace engine
