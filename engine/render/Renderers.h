#pragma once
// What an object looks like: a mesh with a colour, or a flat sprite.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

// The surface the client's procedural textures give a mesh, tinted by its colours. Auto is a
// fine noise on opaque meshes and none on blended ones; Plain is the flat colour.
enum class SurfaceMaterial { Auto, Plain, Noise, Concrete, Brick, Grass, Dirt, Metal, Wood };

template <>
struct EnumNames<SurfaceMaterial> {
    static constexpr std::pair<SurfaceMaterial, const char*> kNames[] = {
        {SurfaceMaterial::Auto, "Auto"},         {SurfaceMaterial::Plain, "Plain"}, {SurfaceMaterial::Noise, "Noise"},
        {SurfaceMaterial::Concrete, "Concrete"}, {SurfaceMaterial::Brick, "Brick"}, {SurfaceMaterial::Grass, "Grass"},
        {SurfaceMaterial::Dirt, "Dirt"},         {SurfaceMaterial::Metal, "Metal"}, {SurfaceMaterial::Wood, "Wood"}};
};

// Draws a mesh at its object's transform; hiding it (enabled off) keeps the object.
class MeshRenderer final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::shared_ptr<const Mesh> mesh;  // by name in data: "Cube", "Sphere", ... or assets/meshes/NAME.json
    Vec4 color{1.0f};                  // the material colour, multiplied with per-vertex colours
    bool castShadows = true;
    SurfaceMaterial material = SurfaceMaterial::Auto;  // looks only: no rule of play reads it

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A flat image (by sprite name) or a plain colour rectangle, `size` metres before the object's scale.
class SpriteRenderer final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::string sprite;  // image name for the client; empty draws a plain rectangle
    Vec4 color{1.0f};
    Vec2 size{1.0f, 1.0f};   // metres
    bool billboard = false;  // always face the camera
    bool reticle = false;    // a scope's reticle: drawn over the whole view, in the style `sprite` names

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
