/*
 * Hands the registry the reflected descriptions of the rigid body and the four collider kinds;
 * another component type needs its own call here.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Register(Rigidbody::Reflect());
    registry.Register(BoxCollider::Reflect());
    registry.Register(SphereCollider::Reflect());
    registry.Register(CapsuleCollider::Reflect());
    registry.Register(MeshCollider::Reflect());
}

}  // namespace engine
