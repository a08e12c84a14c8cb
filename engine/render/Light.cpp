/*
 * Describes a light's fields for reflection and adds the light to the World's render state when
 * enabled, removing it when disabled.
 */
#include "engine/render/Light.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/render/RenderState.h"

namespace engine {

const TypeInfo& Light::Reflect() {
    // Built once, on the first call. The strings are the names data uses for the fields, so
    // changing one breaks existing data.
    static const auto info = TypeInfo::For<Light>("Light")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("lightType", &Light::lightType)
                                 .Field("color", &Light::color)
                                 .Field("intensity", &Light::intensity)
                                 .Field("range", &Light::range)
                                 .Field("spotAngle", &Light::spotAngle)
                                 .Field("shadows", &Light::shadows);
    return info;
}

void Light::OnEnable() { World().Render().Add(*this); }
void Light::OnDisable() { World().Render().Remove(*this); }

}  // namespace engine
