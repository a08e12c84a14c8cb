/*
 * Turns a camera's transform and lens values into view and projection matrices, and works out how
 * far a held weapon's camera has gone from the sights to the hip. That share drives the turn of
 * the eye the weapon is drawn from. The camera is listed in the World's render state while
 * enabled.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/render/RenderState.h"

namespace engine {

const TypeInfo& Camera::Reflect() {
    static const auto info = TypeInfo::For<Camera>("Camera")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("fieldOfView", &Camera::fieldOfView)
                                 .Field("nearClipPlane", &Camera::nearClipPlane)
                                 .Field("farClipPlane", &Camera::farClipPlane)
                                 .Field("depth", &Camera::depth)
                                 .Field("backgroundColor", &Camera::backgroundColor)
                                 .Field("weaponView", &Camera::weaponView)
                                 .Field("hipPosition", &Camera::hipPosition)
                                 .Field("sightPosition", &Camera::sightPosition)
                                 .Field("hipEye", &Camera::hipEye)
                                 .Field("hipTurn", &Camera::hipTurn)
                                 .Field("weaponMinAspect", &Camera::weaponMinAspect);
    return info;
}

// Projects the position onto the line from sights to hip, so movement across that line does not
// count: the midpoint gives 0.5, and points beyond either end are clamped to 0 or 1.
float Camera::HipShare(Vec3 local) const {
    const Vec3 way = hipPosition - sightPosition;
    const float length2 = glm::dot(way, way);
    // With both positions the same there is no line and the division would be by zero; the camera
    // then counts as at the hip.
    if (length2 < 1e-12f) return 1.0f;
    return std::clamp(glm::dot(local - sightPosition, way) / length2, 0.0f, 1.0f);
}

Mat4 Camera::ViewMatrix() const {
    // Only position and rotation are used, so a scaled transform does not distort the view.
    const Transform& t = GetTransform();
    const Mat4 pose = glm::translate(Mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(pose);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // Bad scene values must not give a singular matrix: keep near > 0 and far beyond it.
    const float nearPlane = std::max(nearClipPlane, 1e-3f);
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(aspect, 1e-3f),
                                 nearPlane, farPlane);
}

// Blends from no turn on the sights to the full hipTurn at the hip.
Quat Camera::WeaponEyeTurn(Vec3 local) const {
    return math::Slerp(math::kIdentity, math::Euler(hipTurn), HipShare(local));
}

void Camera::OnEnable() { World().Render().Add(*this); }
void Camera::OnDisable() { World().Render().Remove(*this); }

}  // namespace engine
