#pragma once
// First-person look on a camera: one axis yaws a body, the other pitches the camera, held to ±90.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Transform;
}

namespace game {

class CameraFollow final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::string mouseXInputName;                // virtual axis driving yaw
    std::string mouseYInputName;                // virtual axis driving pitch
    float mouseSensitivity = 0.0f;              // degrees per second at an axis value of 1
    engine::Ref<engine::Transform> playerBody;  // turned by yaw
    float xAxisClamp = 0.0f;                    // accumulated pitch input, degrees; positive looks up

    void CameraRotation();
    void ClampXAxisRotationToValue(float value);

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace game
