/*
 * Turns two virtual input axes into a first-person look on each frame. Update calls
 * CameraRotation, which scales both readings by sensitivity and frame time, yaws playerBody and
 * pitches its own transform. xAxisClamp carries the accumulated pitch between frames; when it
 * passes a limit, CameraRotation pins it and has ClampXAxisRotationToValue set the pitch outright.
 */
#include "game/player/CameraFollow.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/VirtualInput.h"

namespace game {

const engine::TypeInfo& CameraFollow::Reflect() {
    static const auto info = engine::TypeInfo::For<CameraFollow>("CameraFollow")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("mouseXInputName", &CameraFollow::mouseXInputName)
                                 .Field("mouseYInputName", &CameraFollow::mouseYInputName)
                                 .Field("mouseSensitivity", &CameraFollow::mouseSensitivity)
                                 .Field("playerBody", &CameraFollow::playerBody)
                                 .Field("xAxisClamp", &CameraFollow::xAxisClamp)
                                 .Operation("CameraRotation", &CameraFollow::CameraRotation)
                                 .Operation("ClampXAxisRotationToValue", &CameraFollow::ClampXAxisRotationToValue);
    return info;
}

// Drops whatever value the field held, so the limits count from the camera's starting pitch.
void CameraFollow::Awake() { xAxisClamp = 0.0f; }

void CameraFollow::Update() { CameraRotation(); }

void CameraFollow::CameraRotation() {
    const engine::VirtualInput& input = World().VirtualInput();
    const float dt = World().Time().deltaTime;
    const float yaw = input.GetAxis(mouseXInputName) * mouseSensitivity * dt;
    float pitch = input.GetAxis(mouseYInputName) * mouseSensitivity * dt;
    xAxisClamp += pitch;
    // Strict tests: exactly ±90 is a legal resting pitch and must not snap.
    if (xAxisClamp > 90.0f) {
        // With 85 accumulated and 8 more, the sum of 93 is cut to 90, the step is zeroed so Rotate
        // adds nothing, and the camera is set to 270, which is straight up.
        xAxisClamp = 90.0f;
        pitch = 0.0f;
        ClampXAxisRotationToValue(270.0f);
    } else if (xAxisClamp < -90.0f) {
        xAxisClamp = -90.0f;
        pitch = 0.0f;
        ClampXAxisRotationToValue(90.0f);
    }
    // About the left axis, since a positive engine pitch looks down and positive input looks up.
    GetTransform().Rotate(engine::Vec3(-1.0f, 0.0f, 0.0f), pitch, engine::Space::Self);
    playerBody->Rotate(engine::math::kUp, yaw, engine::Space::Self);
}

void CameraFollow::ClampXAxisRotationToValue(float value) {
    engine::Transform& t = GetTransform();
    engine::Vec3 euler = t.EulerAngles();
    euler.x = value;
    t.SetEulerAngles(euler);
}

}  // namespace game
