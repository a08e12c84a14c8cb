#pragma once
// What the interface shows without taking pointers: text labels, images and sliders.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/math/Math.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::pair<TextAlignment, const char*> kNames[] = {
        {TextAlignment::UpperLeft, "UpperLeft"},       {TextAlignment::UpperCenter, "UpperCenter"},
        {TextAlignment::UpperRight, "UpperRight"},     {TextAlignment::MiddleLeft, "MiddleLeft"},
        {TextAlignment::MiddleCenter, "MiddleCenter"}, {TextAlignment::MiddleRight, "MiddleRight"},
        {TextAlignment::LowerLeft, "LowerLeft"},       {TextAlignment::LowerCenter, "LowerCenter"},
        {TextAlignment::LowerRight, "LowerRight"},
    };
};

// A text label inside its UiRect.
class Text final : public Behaviour {
    ENGINE_REFLECT()
public:
    std::string text;
    int fontSize = 14;  // reference pixels
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TextAlignment alignment = TextAlignment::UpperLeft;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

// A coloured rectangle, or a named sprite tinted by the colour.
class Image final : public Behaviour {
    ENGINE_REFLECT()
public:
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;  // empty: a plain rectangle
};

// A bar showing a value between a minimum and a maximum (the game feeds it raw health).
class Slider final : public Behaviour {
    ENGINE_REFLECT()
public:
    // The value, clamped to [min, max] and rounded when whole numbers are on. Data may give the
    // fields in any order, so reads normalise too.
    float Value() const { return Normalise(value); }
    void SetValue(float v) { value = Normalise(v); }
    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    bool WholeNumbers() const { return wholeNumbers; }
    // Changing the range or rounding re-clamps the value, as setting it would.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);
    // 0 at the minimum, 1 at the maximum; 0 for an empty range.
    float NormalizedValue() const;
    // How much of the bar is drawn full: NormalizedValue, or with `fillFromZero` the share of the
    // span from zero (when the range holds it) to the maximum, empty at zero and below.
    float FillFraction() const;

    // A health bar whose range reaches below zero, so the raw health it is given is kept, still
    // reads as empty at zero.
    bool fillFromZero = false;

private:
    float Normalise(float v) const;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
};

}  // namespace engine
