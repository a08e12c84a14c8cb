#pragma once
// The small bar over an enemy or the helicopter: shows the health bar's canvas (a world-space
// canvas on the same object, over the health behaviour's slider) once that enemy has been hurt,
// and hides it from the enemy's death on. It only reads the health behaviour above it.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Canvas;
}

namespace game {

class GroundEnemyHealth;
class HeliHealth;

class EnemyHealthBar final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    // True while the enemy lives and has less health than it started with.
    bool Wanted() const;

protected:
    void Start() override;
    // After the frame's hits, so a bar shows in the frame of the first one.
    void LateUpdate() override;

private:
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<GroundEnemyHealth> ground;
    engine::Ref<HeliHealth> heli;
};

}  // namespace game
