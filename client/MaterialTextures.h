#pragma once
// The surfaces' procedural textures: one square, tiling RGBA8 image per material, made on the CPU
// once per process and shared by every renderer, uploaded as the layers of one texture array.
//
// A texel's colour is a multiplier of the mesh's tint (stored halved: 128 is 1, so a texture can
// lighten as well as darken), its alpha the surface's shininess (128 is the renderer's usual
// highlight). Layers follow engine::SurfaceMaterial from Plain on (client::MaterialLayer).
#include <cstdint>
#include <vector>

namespace client {

struct MaterialImages {
    static constexpr int kSize = 256;  // texels along each side of a layer
    int layers = 0;
    std::vector<std::uint8_t> rgba;    // layer after layer, rows top first
    std::vector<float> tilesPerMetre;  // per layer: how many times it repeats along a metre
};

// Made on the first call (a few tens of milliseconds), then the same images.
const MaterialImages& ProceduralMaterials();

}  // namespace client
