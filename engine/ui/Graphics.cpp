/*
 * Registers the fields of the display components and does the slider's arithmetic. Slider setters
 * and reads share Normalise, and both fractions start from the normalised value.
 */
#include "engine/ui/Graphics.h"
#include "engine/core/FieldCodec.h"

#include <algorithm>
#include <cmath>

namespace engine {

const TypeInfo& Text::Reflect() {
    static const auto info = TypeInfo::For<Text>("Text")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("text", &Text::text)
                                 .Field("fontSize", &Text::fontSize)
                                 .Field("color", &Text::color)
                                 .Field("alignment", &Text::alignment);
    return info;
}

const TypeInfo& Image::Reflect() {
    static const auto info = TypeInfo::For<Image>("Image")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("color", &Image::color)
                                 .Field("sprite", &Image::sprite);
    return info;
}

const TypeInfo& Slider::Reflect() {
    static const auto info = TypeInfo::For<Slider>("Slider")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("minValue", &Slider::minValue)
                                 .Field("maxValue", &Slider::maxValue)
                                 .Field("value", &Slider::value)
                                 .Field("wholeNumbers", &Slider::wholeNumbers)
                                 .Field("fillFromZero", &Slider::fillFromZero);
    return info;
}

// Accepts a reversed range by ordering the bounds first. NaN is replaced because clamp would let
// it through. Rounding comes before clamping, so the result stays in range: in 0..2.5, 2.7 rounds
// to 3 and ends at 2.5.
float Slider::Normalise(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, lo, hi);
}

void Slider::SetMinValue(float v) {
    minValue = v;
    value = Normalise(value);
}

// The clamped value replaces the stored one: 80 under a maximum lowered to 50 becomes 50, and
// raising the maximum again does not bring 80 back.
void Slider::SetMaxValue(float v) {
    maxValue = v;
    value = Normalise(value);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers = on;
    value = Normalise(value);
}

float Slider::NormalizedValue() const {
    const float range = maxValue - minValue;
    if (range == 0.0f) return 0.0f;
    // A reversed range works too, as both differences change sign: from 10 to 0, a value of 2
    // gives -8 / -10 = 0.8.
    return std::clamp((Value() - minValue) / range, 0.0f, 1.0f);
}

float Slider::FillFraction() const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // For -50..100 at 25, counting from zero gives 25 / 100 = 0.25, where NormalizedValue gives 75
    // / 150 = 0.5.
    const float from = fillFromZero && lo < 0.0f && hi > 0.0f ? 0.0f : minValue;
    const float range = maxValue - from;
    if (range == 0.0f) return 0.0f;
    return std::clamp((Value() - from) / range, 0.0f, 1.0f);
}

}  // namespace engine
