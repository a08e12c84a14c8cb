/*
 * Hands the registry the reflected description of each component type in this module; a new
 * component type needs its own line here before data can name it.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Register(Camera::Reflect());
    registry.Register(Light::Reflect());
    registry.Register(MeshRenderer::Reflect());
    registry.Register(SpriteRenderer::Reflect());
    registry.Register(ParticleSystem::Reflect());
    registry.Register(TrailRenderer::Reflect());
}

}  // namespace engine
