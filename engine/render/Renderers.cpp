/*
 * Describes the mesh and sprite renderers to the type system and keeps them in the World's render
 * lists while enabled. Neither does work per frame: the lists are read by whoever draws.
 */
#include "engine/render/Renderers.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/render/RenderState.h"

namespace engine {

// Built on the first call and shared by later ones. The quoted names are what data refers to, so
// renaming one breaks existing data even if the member stays.
const TypeInfo& MeshRenderer::Reflect() {
    static const auto info = TypeInfo::For<MeshRenderer>("MeshRenderer")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("mesh", &MeshRenderer::mesh)
                                 .Field("color", &MeshRenderer::color)
                                 .Field("castShadows", &MeshRenderer::castShadows)
                                 .Field("material", &MeshRenderer::material);
    return info;
}

void MeshRenderer::OnEnable() { World().Render().Add(*this); }
// The list holds a bare pointer, so this must run before the component is destroyed.
void MeshRenderer::OnDisable() { World().Render().Remove(*this); }

const TypeInfo& SpriteRenderer::Reflect() {
    static const auto info = TypeInfo::For<SpriteRenderer>("SpriteRenderer")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("sprite", &SpriteRenderer::sprite)
                                 .Field("color", &SpriteRenderer::color)
                                 .Field("size", &SpriteRenderer::size)
                                 .Field("billboard", &SpriteRenderer::billboard)
                                 .Field("reticle", &SpriteRenderer::reticle);
    return info;
}

void SpriteRenderer::OnEnable() { World().Render().Add(*this); }
void SpriteRenderer::OnDisable() { World().Render().Remove(*this); }

}  // namespace engine
