/*
 * Start launches one routine that waits out lifetime, 3 seconds unless the scene sets another, and
 * then destroys the whole game object, this behaviour included.
 */
#include "game/weapons/EffectLifetime.h"

#include "engine/core/World.h"

namespace game {

const engine::TypeInfo& EffectLifetime::Reflect() {
    static const auto info = engine::TypeInfo::For<EffectLifetime>("EffectLifetime")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("lifetime", &EffectLifetime::lifetime);
    return info;
}

void EffectLifetime::Start() { StartRoutine(Expire()); }

engine::Routine EffectLifetime::Expire() {
    co_await engine::Wait(lifetime);
    World().Destroy(GetGameObject());
}

}  // namespace game
