#include "client/MaterialTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/math/Math.h"

namespace client {
namespace {

using engine::Vec3;
constexpr int N = MaterialImages::kSize;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ (seed + 1u) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Uniform in [0, 1), the same for the same cell and seed.
float Random(int x, int y, std::uint32_t seed) {
    return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) *
           (1.0f / 16777216.0f);
}

int Wrap(int i, int period) { return ((i % period) + period) % period; }

// Value noise in [0, 1] over a lattice of `cellsX` × `cellsY` cells across the tile, which
// wraps at the tile's edges (the counts divide the tile's size).
float Noise(float x, float y, int cellsX, int cellsY, std::uint32_t seed) {
    const float fx = x * static_cast<float>(cellsX) / N, fy = y * static_cast<float>(cellsY) / N;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int i, int j) { return Random(Wrap(i, cellsX), Wrap(j, cellsY), seed); };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of value noise from `cells` across, each twice as fine and half as strong; in [0, 1].
float Fbm(float x, float y, int cells, int octaves, std::uint32_t seed) {
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o, cells *= 2, weight *= 0.5f) {
        sum += Noise(x, y, cells, cells, seed + static_cast<std::uint32_t>(o) * 101u) * weight;
        total += weight;
    }
    return sum / total;
}

float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Texel {
    Vec3 colour{1.0f};  // times the tint
    float shine = 0.5f;
};

using Painter = std::function<Texel(int x, int y)>;

Texel Plain(int, int) { return {}; }

Texel FineNoise(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float n = Fbm(fx, fy, 8, 4, 11) - 0.5f;
    return {Vec3(1.0f + 0.18f * n + 0.05f * (Random(x, y, 12) - 0.5f)), 0.5f};
}

Texel Concrete(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float m = 1.0f + 0.3f * (Fbm(fx, fy, 4, 5, 21) - 0.5f) + 0.08f * (Random(x, y, 22) - 0.5f);
    if (Random(x, y, 23) > 0.995f) m *= 0.75f;  // air pockets
    // The formwork's joints, one each two metres (the tile is four), clear of the tile's edge.
    if (Wrap(y + N / 4, N / 2) < 2) m *= 0.88f;
    return {Vec3(m, m, m * 1.02f), 0.3f};
}

Texel Brick(int x, int y) {
    // Blocks half a metre by a quarter in a running bond (the tile is two metres); the joints sit
    // clear of the tile's edges, which then fall inside blocks.
    constexpr int kWide = N / 4, kHigh = N / 8, kMortar = 3;
    const int yy = y + kHigh / 2;
    const int row = Wrap(yy / kHigh, 8);
    const int shifted = x + kWide / 4 + (row % 2) * (kWide / 2);
    const int column = Wrap(shifted / kWide, 4);
    const int bx = Wrap(shifted, kWide), by = Wrap(yy, kHigh);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (bx < kMortar || by < kMortar) {
        const float m = 1.3f + 0.15f * (Fbm(fx, fy, 32, 2, 31) - 0.5f);
        return {Vec3(m, m, m * 1.04f), 0.1f};
    }
    const float shade = 0.8f + 0.3f * Random(column, row, 32);
    const float warm = 0.06f * (Random(column, row, 33) - 0.5f);
    float m = shade + 0.22f * (Fbm(fx, fy, 16, 3, 34) - 0.5f) + 0.06f * (Random(x, y, 35) - 0.5f);
    // A worn edge where the block meets the mortar.
    const int edge = std::min({bx - kMortar, kWide - 1 - bx, by - kMortar, kHigh - 1 - by});
    if (edge < 3) m *= 0.84f + 0.05f * static_cast<float>(edge);
    return {Vec3(m * (1.0f + warm), m, m * (1.0f - warm)), 0.25f};
}

Texel Grass(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Large patches would show the tile repeating: the variation is in tufts and blades.
    const float patches = Fbm(fx, fy, 8, 3, 41);
    float g = 1.0f + 0.25f * (Fbm(fx, fy, 16, 3, 42) - 0.5f) + 0.35f * (Random(x, y, 43) - 0.5f);
    if (Fbm(fx, fy, 32, 2, 44) < 0.38f) g *= 0.85f;  // tufts
    const float dry = 0.5f * Smoothstep(0.5f, 0.8f, patches);
    return {Vec3(g * (1.0f + 0.4f * dry), g * (1.0f + 0.05f * dry), g * (1.0f - 0.35f * dry)), 0.1f};
}

Texel Dirt(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float m = 1.0f + 0.45f * (Fbm(fx, fy, 4, 5, 51) - 0.5f) + 0.12f * (Random(x, y, 52) - 0.5f);
    // Pebbles: at most one in each 8 × 8 cell, lighter or darker than the soil.
    const int cx = x / 8, cy = y / 8;
    if (Random(cx, cy, 53) < 0.35f) {
        const float px = static_cast<float>(cx * 8) + 1.5f + 5.0f * Random(cx, cy, 54);
        const float py = static_cast<float>(cy * 8) + 1.5f + 5.0f * Random(cx, cy, 55);
        const float r = 0.8f + 1.2f * Random(cx, cy, 56);
        if ((fx - px) * (fx - px) + (fy - py) * (fy - py) < r * r) m *= Random(cx, cy, 57) < 0.5f ? 0.72f : 1.3f;
    }
    return {Vec3(m * 1.02f, m, m * 0.97f), 0.15f};
}

Texel Metal(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Brushed: streaks that run along the tile's width.
    float m = 1.0f + 0.14f * (Noise(fx, fy, 2, 128, 61) - 0.5f) + 0.05f * (Random(x, y, 62) - 0.5f);
    // Rolled ribs, as on a drum (the tile is a metre).
    for (const int rib : {N * 3 / 10, N * 7 / 10}) {
        const int d = y - rib;
        if (d >= 0 && d < 3) m *= 1.2f;
        if (d >= 3 && d < 6) m *= 0.72f;
    }
    const float grime = Smoothstep(0.62f, 0.78f, Fbm(fx, fy, 4, 4, 63));
    Vec3 colour(m);
    colour *= Vec3(1.0f + 0.12f * grime, 1.0f - 0.06f * grime, 1.0f - 0.25f * grime);
    return {colour, 1.0f - 0.7f * grime};
}

Texel Wood(int x, int y) {
    // Boards a quarter of a metre wide along the tile's width, with their grain.
    constexpr int kBoard = N / 4;
    const int yy = y + kBoard / 2;  // the gaps clear of the tile's edge
    const int board = Wrap(yy / kBoard, 4), by = Wrap(yy, kBoard);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (by < 2) return {Vec3(0.45f), 0.05f};
    const float warp = Noise(fx, fy, 4, 16, 71 + static_cast<std::uint32_t>(board));
    // A whole number of grain lines down the tile, so the grain runs on into the next.
    const float grain = std::sin((fy + 10.0f * warp) * (2.0f * std::numbers::pi_v<float> * 36.0f / N));
    float m = 0.85f + 0.25f * Random(board, 0, 72) + 0.08f * grain + 0.1f * (Noise(fx, fy, 8, 64, 73) - 0.5f);
    if (by < 4 || by > kBoard - 3) m *= 0.85f;
    return {Vec3(m * 1.03f, m, m * 0.95f), 0.2f};
}

// Scales a layer's colours so they average to 1: the tint stays the surface's mean colour.
void Normalise(std::vector<Texel>& texels) {
    double sum = 0.0;
    for (const Texel& t : texels) sum += (t.colour.x + t.colour.y + t.colour.z) / 3.0f;
    const float scale = static_cast<float>(static_cast<double>(texels.size()) / std::max(sum, 1e-6));
    for (Texel& t : texels) t.colour *= scale;
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0l, 255l)); }

MaterialImages Make() {
    struct Layer {
        Painter paint;
        float tilesPerMetre;
    };
    // In the order of engine::SurfaceMaterial from Plain on.
    const Layer layers[] = {{Plain, 1.0f},  {FineNoise, 0.5f}, {Concrete, 0.25f}, {Brick, 0.5f},
                            {Grass, 0.25f}, {Dirt, 0.25f},     {Metal, 1.0f},     {Wood, 1.0f}};
    MaterialImages images;
    images.layers = static_cast<int>(std::size(layers));
    images.rgba.reserve(static_cast<std::size_t>(images.layers) * N * N * 4);
    std::vector<Texel> texels(static_cast<std::size_t>(N) * N);
    for (std::size_t i = 0; i < std::size(layers); ++i) {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) texels[static_cast<std::size_t>(y) * N + x] = layers[i].paint(x, y);
        if (i > 0) Normalise(texels);
        for (const Texel& t : texels) {
            const Vec3 c = t.colour * 0.5f;  // stored halved, so the multiplier reaches 2
            images.rgba.insert(images.rgba.end(), {Byte(c.x), Byte(c.y), Byte(c.z), Byte(t.shine)});
        }
        images.tilesPerMetre.push_back(layers[i].tilesPerMetre);
    }
    return images;
}

}  // namespace

const MaterialImages& ProceduralMaterials() {
    static const MaterialImages images = Make();
    return images;
}

}  // namespace client
