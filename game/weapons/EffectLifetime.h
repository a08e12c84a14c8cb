#pragma once
// Removes a short-lived effect (impact, explosion, spent casing) after its time, so they do not pile up.
#include "engine/assets/TypeInfo.h"
#include "engine/core/Behaviour.h"

namespace game {

class EffectLifetime final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float lifetime = 3.0f;  // seconds of game time from its start

protected:
    void Start() override;

private:
    engine::Routine Expire();
};

}  // namespace game
