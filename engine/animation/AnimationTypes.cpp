#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/assets/EngineTypes.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void RegisterAnimationTypes(TypeRegistry& registry) {
    registry.Register(Animator::Reflect());
    registry.Register(Animation::Reflect());
}

}  // namespace engine
