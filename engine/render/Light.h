#pragma once
// A light source; the flashes and flames switch it on and off or change its intensity.
#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light final : public Behaviour {
    ENGINE_REFLECT()
public:
    LightType lightType = LightType::Point;  // not "type": data uses that key for the component type
    Vec4 color{1.0f};
    float intensity = 1.0f;   // 0 is dark
    float range = 10.0f;      // metres, point and spot lights
    float spotAngle = 30.0f;  // degrees, full cone of a spot light
    LightShadows shadows = LightShadows::None;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, const char*> kNames[] = {
        {LightType::Directional, "Directional"}, {LightType::Point, "Point"}, {LightType::Spot, "Spot"}};
};
template <>
struct EnumNames<LightShadows> {
    static constexpr std::pair<LightShadows, const char*> kNames[] = {
        {LightShadows::None, "None"}, {LightShadows::Hard, "Hard"}, {LightShadows::Soft, "Soft"}};
};

}  // namespace engine
