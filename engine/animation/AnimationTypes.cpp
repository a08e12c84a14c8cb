/*
 * Passes the type descriptions that Animator and Animation build for themselves to the registry
 * the caller supplies.
 */
#include "engine/animation/AnimationTypes.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void RegisterAnimationTypes(TypeRegistry& registry) {
    registry.Register(Animator::Reflect());
    registry.Register(Animation::Reflect());
}

}  // namespace engine
