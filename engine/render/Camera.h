#pragma once
// A view into the scene: perspective with a vertical field of view; the main one is drawn.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

class Camera final : public Behaviour {
    ENGINE_REFLECT()
public:
    float fieldOfView = 60.0f;     // vertical, degrees; used clamped to [1, 179]
    float nearClipPlane = 0.3f;    // metres; > 0
    float farClipPlane = 1000.0f;  // metres; > near
    float depth = 0.0f;            // draw order among cameras, lower first
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // World to camera space, the camera looking along its +Z.
    Mat4 ViewMatrix() const;
    // Camera space to clip space (+Z into the screen, depth -1..1 as OpenGL expects).
    Mat4 ProjectionMatrix(float aspect) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
