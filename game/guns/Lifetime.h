#pragma once
// Removes its object a set time after it starts: the guns' bullets and casings, which would
// otherwise pile up for as long as a turret or helicopter keeps firing.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"

namespace game {

class Lifetime final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float seconds = 3.0f;  // of game time

protected:
    void Start() override;

private:
    engine::Routine Expire();
};

}  // namespace game
