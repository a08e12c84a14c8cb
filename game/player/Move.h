#pragma once
// Keyboard control of an animated character model: the up arrow walks and, held long enough,
// runs; releasing a run glides to a stop; the side arrows turn; letter keys play single clips.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Animation;
}

namespace game {

class Move final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    float move = 20.0f;         // run build-up: x1.015 per held frame, running above 250
    bool stop = false;          // a stop glide is under way
    float blend = 0.0f;         // distance of this frame's glide step, units
    float delay = 0.0f;         // glide progress, +0.025 per frame; the step is gone at 1
    float AddRunSpeed = 1.0f;   // running covers AddRunSpeed x 20 units per second
    float AddWalkSpeed = 1.0f;  // walking covers AddWalkSpeed x 5 units per second
    bool hasAniComp = false;    // set at start when the object carries an Animation

    bool CheckAniClip(const std::string& clipname) const;
    // The forward walk, run and glide step; the first thing every frame.
    void MoveActive();

protected:
    void Start() override;
    void Update() override;

private:
    engine::Animation& Clips() const;
    void Forward(float distance);
};

}  // namespace game
