/*
 * Computes the icon as a function of position: signed distances to a few shapes decide the colour
 * at a point of the unit square, so one description serves every size. Shapes are tested from back
 * to front, and a later hit replaces the colour of an earlier one. DrawIcon averages a grid of
 * such points in each pixel, and WriteIconPng encodes the result in memory before it goes to the
 * file.
 */
#include "app/Icon.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/data/AtomicFile.h"

namespace app {
namespace {

struct Colour {
    float r, g, b;
};

// Clamping t keeps points beyond the end of a gradient at the second colour instead of running
// past it.
Colour Mix(Colour a, Colour b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in the unit square (y down): negative inside.
float Circle(float x, float y, float cx, float cy, float r) { return Length(x - cx, y - cy) - r; }

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled circle: close enough to a true distance for filling at these proportions.
    return (Length((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
}

// Measures to a smaller square and then grows it by the radius, which rounds the corners. With
// inset 0.03 and radius 0.19, half is 0.28; the point (0.5, 0.01) has qy = 0.21 and so lies 0.21 -
// 0.19 = 0.02 outside.
float RoundedSquare(float x, float y, float inset, float radius) {
    const float half = 0.5f - inset - radius;
    const float qx = std::abs(x - 0.5f) - half;
    const float qy = std::abs(y - 0.5f) - half;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// t is the nearest place along the line, held between the two ends, which gives the stroke round
// caps. The ends must differ, or the division is by zero.
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Length(px - dx * t, py - dy * t) - halfWidth;
}

// One zombie from the front: head, hunched shoulders and two arms reaching up and out.
float Figure(float x, float y, float cx, float headY, float scale) {
    const float s = scale;
    // Keeping the smallest distance joins the parts: a point is in the figure when it is inside at
    // least one of them.
    float d = Circle(x, y, cx, headY, 0.085f * s);
    d = std::min(d, Ellipse(x, y, cx, headY + 0.25f * s, 0.2f * s, 0.17f * s));
    for (float side : {-1.0f, 1.0f}) {
        // y grows downwards, so the hand ends above the head's centre: at scale 1 with the head at
        // (0.5, 0.6), the right arm runs from (0.65, 0.76) to (0.77, 0.57).
        const float shoulderX = cx + side * 0.15f * s, shoulderY = headY + 0.16f * s;
        const float handX = cx + side * 0.27f * s, handY = headY - 0.03f * s;
        d = std::min(d, Segment(x, y, shoulderX, shoulderY, handX, handY, 0.04f * s));
    }
    return d;
}

struct Sample {
    Colour colour{0, 0, 0};
    float alpha = 0;
};

// The picture at one point; `pixel` is one pixel's width, so thin strokes stay visible small.
Sample Shade(float x, float y, float pixel) {
    if (RoundedSquare(x, y, 0.03f, 0.19f) > 0) return {};
    // A night sky lit red from above the horde.
    const Colour glow{0.86f, 0.22f, 0.13f}, dusk{0.24f, 0.03f, 0.03f};
    // The 1.2 squeezes the glow vertically: straight down it is fully dusk 0.62 / 1.2, about 0.52,
    // below its centre, near y = 0.9.
    Colour c = Mix(glow, dusk, Length(x - 0.5f, (y - 0.38f) * 1.2f) / 0.62f);

    const Colour far{0.16f, 0.03f, 0.03f}, near{0.05f, 0.01f, 0.01f};
    if (Figure(x, y, 0.2f, 0.66f, 0.78f) < 0 || Figure(x, y, 0.8f, 0.66f, 0.78f) < 0) c = far;
    if (Figure(x, y, 0.5f, 0.6f, 1.0f) < 0) c = near;

    // The sight, centred on the front one's head: ring, four posts with a gap, and a dot.
    const float cx = 0.5f, cy = 0.6f;
    // The fixed width holds from 40 pixels up. At 16 pixels the stroke becomes 1.1 / 16, about
    // 0.069, just over one pixel wide.
    const float stroke = std::max(0.028f, 1.1f * pixel);
    // The absolute distance to the circle's edge, less half the stroke, turns the disc into a
    // ring.
    float sight = std::abs(Circle(x, y, cx, cy, 0.25f)) - stroke * 0.5f;
    const float inner = 0.11f, outer = 0.34f;
    sight = std::min(sight, Segment(x, y, cx - outer, cy, cx - inner, cy, stroke * 0.5f));
    sight = std::min(sight, Segment(x, y, cx + inner, cy, cx + outer, cy, stroke * 0.5f));
    sight = std::min(sight, Segment(x, y, cx, cy - outer, cx, cy - inner, stroke * 0.5f));
    sight = std::min(sight, Segment(x, y, cx, cy + inner, cx, cy + outer, stroke * 0.5f));
    if (sight < 0) c = {0.96f, 0.93f, 0.86f};
    if (Circle(x, y, cx, cy, std::max(0.026f, 0.9f * pixel)) < 0) c = {1.0f, 0.18f, 0.1f};
    return {c, 1.0f};
}

}  // namespace

std::vector<std::uint8_t> DrawIcon(int size) {
    // Clamps where WriteIconPng refuses: a size of 0 yields a 1 x 1 picture, so a caller must not
    // work out the row length from an out-of-range size.
    size = std::clamp(size, 1, kIconMaxSize);
    constexpr int kSamples = 4;  // per axis in each pixel: smooth edges at every size
    const float pixel = 1.0f / static_cast<float>(size);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float samples = static_cast<float>(kSamples);
                    // Samples sit at the middle of each sub-cell, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel.
                    const Sample s = Shade((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / samples) * pixel,
                                           (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / samples) * pixel,
                                           pixel);
                    r += s.colour.r * s.alpha, g += s.colour.g * s.alpha, b += s.colour.b * s.alpha;
                    a += s.alpha;
                }
            // Premultiplied sums back to straight alpha.
            const auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            // Dividing by the covered samples alone keeps edge pixels from darkening. With 8 of 16
            // inside and red 0.8, 6.4 / 8 gives 204 while alpha is 0.5, stored as 128. Where
            // nothing is covered, the test avoids dividing by zero.
            out[0] = a > 0 ? byte(r / a) : 0;
            out[1] = a > 0 ? byte(g / a) : 0;
            out[2] = a > 0 ? byte(b / a) : 0;
            out[3] = byte(a / (kSamples * kSamples));
        }
    return rgba;
}

bool WriteIconPng(int size, const std::string& path, std::string& error) {
    if (size < kIconMinSize || size > kIconMaxSize) {
        error = fmt::format("an icon is {} to {} pixels wide, not {}", kIconMinSize, kIconMaxSize, size);
        return false;
    }
    const std::vector<std::uint8_t> rgba = DrawIcon(size);
    std::string png;
    // Captures nothing, so it converts to the plain function pointer stb takes; the string travels
    // through the void pointer.
    const auto append = [](void* out, void* data, int n) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(n));
    };
    if (!stbi_write_png_to_func(append, &png, size, size, 4, rgba.data(), size * 4)) {
        error = fmt::format("could not encode the icon '{}'", path);
        return false;
    }
    return engine::WriteFileAtomically(path, png, error);
}

}  // namespace app
