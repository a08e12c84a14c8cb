/*
 * Start launches a routine that waits `seconds` and then destroys the object this component sits
 * on; the destruction is the routine's last step because the component goes with its object.
 */
#include "game/guns/Lifetime.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace game {

const engine::TypeInfo& Lifetime::Reflect() {
    static const auto info = engine::TypeInfo::For<Lifetime>("Lifetime")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("seconds", &Lifetime::seconds);
    return info;
}

void Lifetime::Start() { StartRoutine(Expire()); }

engine::Routine Lifetime::Expire() {
    co_await engine::Wait(seconds);
    World().Destroy(GetGameObject());
}

}  // namespace game
