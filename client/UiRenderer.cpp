/*
 * Paints the game's interface over the finished scene, using Dear ImGui only for its shapes, text
 * and OpenGL backend and opening no ImGui windows. Draw starts an ImGui frame, lays down scope
 * reticles, then walks the interface's objects in draw order; DrawObject asks the UiSystem for
 * each one's screen rectangle and scale and paints its enabled components there. Sizes held by
 * components are multiplied by that scale, and line widths have a lower limit so that they survive
 * a small screen. Create must succeed first, since the ImGui context and the font it sets up are
 * used throughout.
 */
#include "client/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "client/FontLookup.h"
#include "client/Gl.h"
#include "client/SceneRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/SliderDrag.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UiSystem.h"

namespace client {
namespace {

constexpr float kFontPixels = 48.0f;  // rasterised once large; smaller sizes scale down cleanly

// An alphaScale of 0 keeps red, green and blue and clears only the alpha, which gives gradients an
// end that fades without changing hue.
ImU32 Colour(engine::Vec4 c, float alphaScale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::clamp(c.w * alphaScale, 0.0f, 1.0f)));
}

// A fixed colour, faded by `alphaScale`.
ImU32 Faded(ImU32 colour, float alphaScale) {
    // Full opacity returns the colour bit for bit, with no trip through floating point.
    if (alphaScale >= 1.0f) return colour;
    // Takes out the alpha byte, scales it and puts it back beside the untouched colour bytes: an
    // alpha of 110 at half opacity becomes 55.
    const auto alpha = static_cast<ImU32>(
        std::lround(static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) * std::clamp(alphaScale, 0.0f, 1.0f)));
    return (colour & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

// Treats a disabled component like a missing one, so a caller can fetch and test in a single
// condition. The bare GetComponent calls further down ask only whether the component exists.
template <class T>
T* Live(const engine::GameObject& object) {
    T* t = object.GetComponent<T>();
    return t && t->IsEnabled() ? t : nullptr;
}

}  // namespace

// The order matters: the context must exist before its IO and fonts are touched, and the font is
// chosen before the backends start. The OpenGL context passed in must be current on this thread.
std::unique_ptr<UiRenderer> UiRenderer::Create(SDL_Window* window, void* glContext, std::string& error) {
    std::unique_ptr<UiRenderer> ui(new UiRenderer());
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the interface is saved between runs
    io.LogFilename = nullptr;
    // Latin-1 and the general punctuation (dashes, ellipsis) the interface's texts use.
    static const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
    std::string looked;
    const std::string fontFile = FindInterfaceFont(looked);
    // ImGui keeps the pointer to the glyph ranges until it builds the atlas, after this call,
    // which is why the array is static. Without a file the font stays null and the fallback below
    // takes over.
    if (!fontFile.empty()) ui->font = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), kFontPixels, nullptr, kGlyphs);
    if (!ui->font) {
        // The game stays playable with ImGui's own font; say why the text looks different.
        if (fontFile.empty())
            SDL_Log("horde: warning: no DejaVu Sans font found (looked in %s); using the built-in font",
                    looked.c_str());
        else SDL_Log("horde: warning: font %s could not be loaded; using the built-in font", fontFile.c_str());
        ui->font = io.Fonts->AddFontDefault();
    }
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init(kImGuiGlslVersion)) {
        error = "Dear ImGui could not start on this window";
        // The destructor returns at once while `started` is false, so the context has to be
        // destroyed here.
        ImGui::DestroyContext();
        return nullptr;
    }
    ui->started = true;
    return ui;
}

// Undoes Create in reverse. The context goes last because both backends keep their data in it, and
// the font goes with it, being owned by its atlas.
UiRenderer::~UiRenderer() {
    if (!started) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

namespace {

// A scope's view from shapes: the dark tube around a round glass, and the reticle of its style
// ("Reticle1" fine cross with marks, "Reticle2" red dot, "Reticle3" ring and dot, "Reticle4"
// posts and fine cross; any other name a plain cross), tinted by the sprite's colour.
void DrawReticle(ImDrawList* draw, ImVec2 display, const ScopeReticle& reticle) {
    const ImVec2 c(display.x * 0.5f, display.y * 0.5f);
    const float r = std::min(display.x, display.y) * 0.46f;
    // Half the screen's diagonal, the distance from the centre to a corner. At 1920 × 1080 the
    // glass radius is about 497 and the reach 1101, so the ring has radius 799 and thickness 607
    // and covers from 496 to 1102: one pixel over the glass's edge and one past the corners.
    const float reach = std::sqrt(display.x * display.x + display.y * display.y) * 0.5f;
    // The tube: one thick ring from the glass's edge past the screen's corners, and a soft rim.
    draw->AddCircle(c, (r + reach) * 0.5f, IM_COL32(6, 6, 8, 255), 96, reach - r + 2.0f);
    draw->AddCircle(c, r, IM_COL32(0, 0, 0, 120), 96, r * 0.06f);
    const engine::Vec4 t = reticle.tint;
    // The tint multiplies each channel, so a white one leaves the style's own colours and its
    // alpha fades the whole reticle.
    auto ink = [&](float red, float green, float blue, float alpha) {
        return Colour(engine::Vec4(red * t.x, green * t.y, blue * t.z, alpha * t.w));
    };
    const ImU32 black = ink(0.02f, 0.02f, 0.02f, 0.95f);
    const float fine = std::max(1.0f, r * 0.006f);
    // The arms run from `gap` pixels off the centre out to the glass's edge; a gap of 0 joins them
    // into two full lines.
    auto cross = [&](float gap, float thickness, ImU32 colour) {
        draw->AddLine(ImVec2(c.x - r, c.y), ImVec2(c.x - gap, c.y), colour, thickness);
        draw->AddLine(ImVec2(c.x + gap, c.y), ImVec2(c.x + r, c.y), colour, thickness);
        draw->AddLine(ImVec2(c.x, c.y - r), ImVec2(c.x, c.y - gap), colour, thickness);
        draw->AddLine(ImVec2(c.x, c.y + gap), ImVec2(c.x, c.y + r), colour, thickness);
    };
    const std::string& style = reticle.style;
    if (style == "Reticle1") {
        cross(0.0f, fine, black);
        for (int i = -4; i <= 4; ++i) {  // range marks along both lines
            if (i == 0) continue;
            // Odd steps get short marks and even ones marks twice as long. The remainder of a
            // negative odd number is -1, still true, so both sides match. The outermost marks sit
            // at 0.72 of the radius.
            const float d = static_cast<float>(i) * r * 0.18f, m = r * (i % 2 ? 0.015f : 0.03f);
            draw->AddLine(ImVec2(c.x + d, c.y - m), ImVec2(c.x + d, c.y + m), black, fine);
            draw->AddLine(ImVec2(c.x - m, c.y + d), ImVec2(c.x + m, c.y + d), black, fine);
        }
    } else if (style == "Reticle2") {
        draw->AddCircleFilled(c, std::max(2.5f, r * 0.018f), ink(1.0f, 0.12f, 0.08f, 0.95f), 24);
    } else if (style == "Reticle3") {
        const ImU32 red = ink(1.0f, 0.2f, 0.1f, 0.9f);
        draw->AddCircle(c, r * 0.16f, red, 64, std::max(1.5f, r * 0.01f));
        draw->AddCircleFilled(c, std::max(2.0f, r * 0.012f), red, 16);
    } else if (style == "Reticle4") {
        cross(r * 0.35f, r * 0.03f, black);  // heavy posts that lead the eye in
        cross(0.0f, fine, black);
    } else {
        cross(0.0f, fine, black);
    }
}

// Four lines round the centre, each drawn twice: a dark outline under the colour, so a white
// crosshair reads over the sky and over snow alike.
void DrawCross(ImDrawList* draw, const engine::ScreenRect& rect, float scale, const engine::CrossMark& cross) {
    const engine::Vec2 c = rect.Center();
    const float thickness = std::max(1.0f, cross.thickness * scale);
    // Distances from the centre to an arm's inner and outer ends. With no length the arms are
    // skipped below, yet the dot can still be drawn.
    const float from = cross.gap * scale, to = (cross.gap + cross.length) * scale;
    const ImU32 colour = Colour(cross.color);
    const ImU32 outline = IM_COL32(0, 0, 0, static_cast<int>(140 * std::clamp(cross.color.w, 0.0f, 1.0f)));
    // The passes are the outer loop so that the whole outline lies under all the colour; done arm
    // by arm, a later arm's outline could darken an earlier arm.
    for (int pass = 0; pass < 2; ++pass) {
        // At scale 1 the outline is 2 pixels thicker and reaches 1 pixel further at both ends,
        // leaving a dark border of 1 pixel all round.
        const float widen = pass == 0 ? std::max(1.0f, scale) * 2.0f : 0.0f;
        for (int i = 0; i < 4; ++i) {
            const float a = glm::radians(cross.angle + 90.0f * static_cast<float>(i));
            // Screen y grows downward, so angle 0 points up and larger angles turn clockwise: 90
            // degrees gives (1, 0), to the right.
            const engine::Vec2 d(std::sin(a), -std::cos(a));
            const engine::Vec2 p0 = c + d * (from - widen * 0.5f), p1 = c + d * (to + widen * 0.5f);
            if (to > from)
                draw->AddLine(ImVec2(p0.x, p0.y), ImVec2(p1.x, p1.y), pass == 0 ? outline : colour, thickness + widen);
        }
        if (cross.dot)
            draw->AddCircleFilled(ImVec2(c.x, c.y), (thickness + widen) * 0.5f + 0.5f, pass == 0 ? outline : colour,
                                  12);
    }
}

// Four bands from each edge inward, the colour at the edge and nothing at their inner side; the
// corners, where two bands meet, come out deeper, as a vignette does.
void DrawEdgeGlow(ImDrawList* draw, const engine::ScreenRect& rect, float scale, const engine::EdgeGlow& glow) {
    // Capped at half the shorter side, so opposite bands meet in the middle at most and never
    // overlap.
    const float w = std::min(glow.width * scale, std::min(rect.size.x, rect.size.y) * 0.5f);
    if (w <= 0.0f || glow.color.w <= 0.0f) return;
    const ImU32 edge = Colour(glow.color), clear = Colour(glow.color, 0.0f);
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = x0 + rect.size.x, y1 = y0 + rect.size.y;
    // Corner order: upper left, upper right, lower right, lower left.
    draw->AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x1, y0 + w), edge, edge, clear, clear);
    draw->AddRectFilledMultiColor(ImVec2(x0, y1 - w), ImVec2(x1, y1), clear, clear, edge, edge);
    draw->AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x0 + w, y1), edge, clear, clear, edge);
    draw->AddRectFilledMultiColor(ImVec2(x1 - w, y0), ImVec2(x1, y1), clear, edge, edge, clear);
}

// Strokes an open line through 25 points spaced evenly over `spread` and centred on `direction`;
// PointAt decides where each falls on the rectangle. PathStroke also empties the path, so the next
// shape starts clean.
void DrawEdgeArc(ImDrawList* draw, const engine::ScreenRect& rect, float scale, const engine::EdgeArc& arc) {
    if (arc.color.w <= 0.0f || arc.spread <= 0.0f) return;
    constexpr int kSegments = 24;
    const float first = arc.direction - arc.spread * 0.5f;
    for (int i = 0; i <= kSegments; ++i) {
        const engine::Vec2 p = arc.PointAt(rect, scale, first + arc.spread * static_cast<float>(i) / kSegments);
        draw->PathLineTo(ImVec2(p.x, p.y));
    }
    draw->PathStroke(Colour(arc.color), 0, std::max(1.0f, arc.thickness * scale));
}

}  // namespace

// Paints one object's own components and not its children, which come as entries of their own from
// Draw. The order of the blocks is the layering: the image lies at the bottom and the text on top.
// An object without a screen rectangle draws nothing.
void UiRenderer::DrawObject(engine::World& world, engine::GameObject& object) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    engine::ScreenRect rect;
    float scale = 1.0f;
    if (world.Ui().GetScreenRect(object, rect, &scale)) {
        const ImVec2 a(rect.min.x, rect.min.y), b(rect.min.x + rect.size.x, rect.min.y + rect.size.y);
        // A panel across the whole screen keeps square corners: rounded, the view would show in them.
        const engine::Vec2 display = world.Ui().ScreenSize();
        // Spanning either direction is enough, so a full-width bar gets square corners too. The
        // half pixel absorbs rounding in the scaled layout.
        const bool spansScreen = rect.size.x >= display.x - 0.5f || rect.size.y >= display.y - 0.5f;
        const float rounding = spansScreen ? 0.0f : std::min(rect.size.x, rect.size.y) * 0.12f;
        // An Image on the canvas object itself is not filled; the object's other components still
        // draw.
        const bool isCanvas = object.GetComponent<engine::Canvas>() != nullptr;
        const float fade = world.Ui().Opacity(object);  // the player's control opacity, on controls
        const auto ink = [fade](ImU32 colour) { return Faded(colour, fade); };

        if (auto* image = Live<engine::Image>(object); image && !isCanvas)
            draw->AddRectFilled(a, b, Colour(image->color, fade), rounding);

        if (auto* glow = Live<engine::EdgeGlow>(object)) DrawEdgeGlow(draw, rect, scale, *glow);
        if (auto* arc = Live<engine::EdgeArc>(object)) DrawEdgeArc(draw, rect, scale, *arc);
        if (auto* cross = Live<engine::CrossMark>(object)) DrawCross(draw, rect, scale, *cross);

        if (auto* slider = Live<engine::Slider>(object)) {
            const float v = slider->FillFraction();
            // A SliderDrag beside the Slider marks one the player can move; without it the slider
            // is drawn as a plain bar.
            if (Live<engine::SliderDrag>(object)) {
                // A setting's slider: a track, its filled part and a knob to take.
                const float mid = (a.y + b.y) * 0.5f, half = std::max(2.0f, rect.size.y * 0.14f);
                // The knob is centred on the end of the filled part, so at 0 and 1 it overhangs
                // the track by its radius. For a slider 200 by 40 at 0.25, the fill ends 50 pixels
                // in and the knob's radius is 13.6.
                const float x = a.x + rect.size.x * v, knob = std::max(6.0f, rect.size.y * 0.34f);
                draw->AddRectFilled(ImVec2(a.x, mid - half), ImVec2(b.x, mid + half), IM_COL32(20, 20, 24, 200), half);
                draw->AddRectFilled(ImVec2(a.x, mid - half), ImVec2(x, mid + half), IM_COL32(90, 170, 240, 235), half);
                draw->AddCircleFilled(ImVec2(x, mid), knob, IM_COL32(240, 240, 245, 255), 24);
                draw->AddCircle(ImVec2(x, mid), knob, IM_COL32(0, 0, 0, 160), 24, std::max(1.0f, scale));
            } else {
                draw->AddRectFilled(a, b, Colour(SliderBackColour()), rounding);
                const ImVec2 fill(a.x + rect.size.x * v, b.y);
                if (v > 0.0f)
                    draw->AddRectFilled(a, fill, Colour(SliderFillColour(world.Settings().Values(), v)), rounding);
                // Drawn after the fill so that the frame stays whole whatever the fraction.
                draw->AddRect(a, b, IM_COL32(0, 0, 0, 200), rounding, 0, std::max(1.0f, scale));
            }
        }

        if (auto* button = Live<engine::Button>(object)) {
            // Without an Image the button needs a face of its own. With one, the image is already
            // down, and a press only lays a pale film over it.
            if (!object.GetComponent<engine::Image>())
                draw->AddRectFilled(a, b, button->IsPressed() ? IM_COL32(90, 90, 100, 230) : IM_COL32(45, 45, 52, 220),
                                    rounding);
            else if (button->IsPressed()) draw->AddRectFilled(a, b, IM_COL32(255, 255, 255, 60), rounding);
            draw->AddRect(a, b, IM_COL32(230, 230, 230, button->interactable ? 160 : 60), rounding, 0,
                          std::max(1.0f, 2.0f * scale));
        }

        if (auto* stick = Live<engine::Joystick>(object)) {
            const ImVec2 c(rect.Center().x, rect.Center().y);
            // The shorter side sets the radius, so the stick stays a circle inside a rectangle of
            // any shape.
            const float r = std::min(rect.size.x, rect.size.y) * 0.5f;
            draw->AddCircleFilled(c, r, ink(IM_COL32(255, 255, 255, 40)), 48);
            draw->AddCircle(c, r, ink(IM_COL32(255, 255, 255, 110)), 48, std::max(1.5f, 2.0f * scale));
            // Added to the centre without the scale, so the offset has to be in screen pixels
            // already, with y downward.
            const engine::Vec2 k = stick->KnobOffset();
            draw->AddCircleFilled(ImVec2(c.x + k.x, c.y + k.y), r * 0.42f,
                                  ink(stick->IsPressed() ? IM_COL32(255, 255, 255, 170) : IM_COL32(255, 255, 255, 110)),
                                  32);
        }

        if (auto* pad = Live<engine::TouchPad>(object); pad && pad->IsPressed())
            draw->AddRect(a, b, IM_COL32(255, 255, 255, 40), rounding, 0, std::max(1.0f, scale));

        if (auto* touch = Live<engine::TouchButton>(object)) {
            const ImVec2 c(rect.Center().x, rect.Center().y);
            const float r = std::min(rect.size.x, rect.size.y) * 0.5f;
            if (!object.GetComponent<engine::Image>()) {
                draw->AddCircleFilled(
                    c, r, ink(touch->IsPressed() ? IM_COL32(255, 255, 255, 120) : IM_COL32(255, 255, 255, 55)), 40);
                draw->AddCircle(c, r, ink(IM_COL32(255, 255, 255, touch->IsPressed() ? 220 : 130)), 40,
                                std::max(1.5f, 2.0f * scale));
            } else if (touch->IsPressed()) {
                draw->AddRectFilled(a, b, ink(IM_COL32(255, 255, 255, 70)), rounding);  // the designer's shape, lit
            }
            // Label it from its button when no child text does.
            if (!object.GetComponentInChildren<engine::Text>()) {
                // The width limit of 1e9 keeps the label on one line whatever its length, and the
                // measured size then centres it. A radius of 50 gives 21-pixel letters; small
                // buttons stop at 10.
                const float size = std::max(10.0f, r * 0.42f);
                const ImVec2 t = font->CalcTextSizeA(size, 1e9f, 0.0f, touch->buttonName.c_str());
                draw->AddText(font, size, ImVec2(c.x - t.x * 0.5f, c.y - t.y * 0.5f), ink(IM_COL32(255, 255, 255, 220)),
                              touch->buttonName.c_str());
            }
        }

        if (auto* text = Live<engine::Text>(object); text && !text->text.empty()) {
            const float size = std::max(1.0f, static_cast<float>(text->fontSize) * scale);
            const char* s = text->text.c_str();
            // Measured with the same wrap width the drawing calls use; were they to differ, the
            // lines would break elsewhere and the alignment below would be off. A width of 0 means
            // no wrapping.
            const ImVec2 t = font->CalcTextSizeA(size, 1e9f, rect.size.x > 0.0f ? rect.size.x : 0.0f, s);
            const int align = static_cast<int>(text->alignment);
            // Reads the alignment as a cell of a 3 by 3 grid, counted row by row from the upper
            // left: 5 gives fx = 1 and fy = 0.5, right and middle. It places the text block as a
            // whole, so the lines of a wrapped text still share their left edge. The position is
            // rounded down to whole pixels to keep the letters sharp.
            const float fx = static_cast<float>(align % 3) * 0.5f, fy = static_cast<float>(align / 3) * 0.5f;
            const ImVec2 at(std::floor(rect.min.x + (rect.size.x - t.x) * fx),
                            std::floor(rect.min.y + (rect.size.y - t.y) * fy));
            // A one-pixel shadow keeps light text readable over a bright sky.
            draw->AddText(font, size, ImVec2(at.x + std::max(1.0f, scale), at.y + std::max(1.0f, scale)),
                          IM_COL32(0, 0, 0, static_cast<int>(150 * std::clamp(text->color.w * fade, 0.0f, 1.0f))), s,
                          nullptr, rect.size.x);
            draw->AddText(font, size, at, Colour(text->color, fade), s, nullptr, rect.size.x);
        }
    }
}

// Runs one complete ImGui frame and must come after the scene, since it draws over the current
// framebuffer. Both backends begin their frame before ImGui does, as they supply its display size
// and time. The reticles go first into the background list, which puts them under the interface.
// `world` may be null; the overlay and the note are then still drawn.
void UiRenderer::Draw(engine::World* world, const std::string& overlay, const std::string& centreNote,
                      const std::vector<ScopeReticle>& reticles) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    for (const ScopeReticle& r : reticles) DrawReticle(ImGui::GetBackgroundDrawList(), ImGui::GetIO().DisplaySize, r);
    if (world) {
        // The interface's own order, the one its pointers are hit-tested in.
        world->Ui().DrawOrder(shown);
        // Later objects cover earlier ones, as they all append to the same draw list.
        for (engine::GameObject* object : shown) DrawObject(*world, *object);
    }
    // The foreground list is rendered after the background one, so the overlay and the note stay
    // readable over any panel.
    ImDrawList* top = ImGui::GetForegroundDrawList();
    if (!overlay.empty()) {
        // The box leaves 4 pixels on either side of the text: 100 pixels of text run from 8 to 108
        // in a box from 4 to 112. Its height is fixed and fits one line.
        top->AddRectFilled(ImVec2(4, 4), ImVec2(12 + font->CalcTextSizeA(18.0f, 1e9f, 0.0f, overlay.c_str()).x, 28),
                           IM_COL32(0, 0, 0, 140), 4.0f);
        top->AddText(font, 18.0f, ImVec2(8, 6), IM_COL32(255, 255, 120, 255), overlay.c_str());
    }
    if (!centreNote.empty()) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const ImVec2 t = font->CalcTextSizeA(32.0f, 1e9f, 0.0f, centreNote.c_str());
        top->AddText(font, 32.0f, ImVec2((display.x - t.x) * 0.5f, (display.y - t.y) * 0.5f),
                     IM_COL32(255, 255, 255, 230), centreNote.c_str());
    }
    // Until here the calls have only recorded shapes. Render closes the frame and builds the draw
    // data, which the backend then turns into OpenGL draws.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace client
