#pragma once
// The arenas' first-person controller: smoothed look and movement in the physics step, ground and
// wall casts into fixed buffers, jumps, footstep loops, the touch-pad look speed and the follower rigs.
#include <array>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Queries.h"

namespace engine {
class AudioClip;
class AudioSource;
class CapsuleCollider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game::FPSControllerVorn {

// Names of the inputs the controller reads, stored with it.
struct FpsInput {
    std::string rotateX = "Mouse X";
    std::string rotateY = "Mouse Y";
    std::string move = "Horizontal";
    std::string strafe = "Vertical";
    std::string run = "Fire3";  // a button of the platform's own input, not the virtual one
    std::string jump = "Jump";
};

// Critically damped smoothing toward a target; the angle form goes the shorter way round.
class SmoothRotation {
public:
    explicit SmoothRotation(float startAngle = 0.0f) : _current(startAngle) {}
    float Update(float target, float smoothTime, float deltaTime);
    void Current(float value) { _current = value; }
    float Current() const { return _current; }

private:
    float _current;
    float _currentVelocity = 0.0f;
};

class SmoothVelocity {
public:
    float Update(float target, float smoothTime, float deltaTime);
    void Current(float value) { _current = value; }
    float Current() const { return _current; }

private:
    float _current = 0.0f;
    float _currentVelocity = 0.0f;
};

class FpsControllerVorn final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    static constexpr int kFollowers = 13;  // Player2 … Player14
    static constexpr int kCastHits = 8;

    engine::Ref<engine::GameObject> Drag;  // carries the touch pad whose drag speed sets the look speed
    // Follower rigs, placed every frame in this order; an empty slot is skipped.
    engine::Ref<engine::GameObject> Player2, Player3, Player4, Player5, Player6, Player7, Player8, Player9, Player10,
        Player11, Player12, Player13, Player14;
    engine::Vec3 pos{0.0f};  // follower offset, body space
    engine::Ref<engine::Transform> arms;
    engine::Vec3 armPosition{0.0f};  // arms offset, body space
    std::shared_ptr<const engine::AudioClip> walkingSound, runningSound;
    float walkingSpeed = 5.0f;          // metres per second
    float runningSpeed = 9.0f;          // metres per second
    float movementSmoothness = 0.125f;  // seconds
    float jumpForce = 35.0f;            // impulse, newton seconds
    float mouseSensitivity = 7.0f;      // rewritten by the touch-pad rule
    float rotationSmoothness = 0.05f;   // seconds
    float minVerticalAngle = -90.0f;    // degrees, within [-90, 90]
    float maxVerticalAngle = 90.0f;
    FpsInput input;

    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::CapsuleCollider> _collider;
    engine::Ref<engine::AudioSource> _audioSource;
    SmoothRotation _rotationX, _rotationY;
    SmoothVelocity _velocityX, _velocityZ;
    bool _isGrounded = false;
    std::array<engine::RaycastHit, kCastHits> _groundCastResults{};
    std::array<engine::RaycastHit, kCastHits> _wallCastResults{};

    // The input's derived values.
    float RotateX() const;
    float RotateY() const;
    float Move() const;
    float Strafe() const;
    bool Run() const;
    bool Jump() const;
    float RotationXRaw() const { return RotateX() * mouseSensitivity; }
    float RotationYRaw() const { return RotateY() * mouseSensitivity; }

    static float NormalizeAngle(float angleDegrees);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;

private:
    static const std::array<engine::Ref<engine::GameObject> FpsControllerVorn::*, kFollowers> kFollowerSlots;

    engine::Transform& AssignCharactersCamera();
    void ValidateRotationRestriction();
    float ClampRotationRestriction(float rotationRestriction, float min, float max);
    void RotateCameraAndCharacter();
    float RestrictVerticalRotation(float mouseY) const;
    void MoveCharacter();
    bool CheckCollisionsWithWalls(engine::Vec3 velocity);
    void GroundTest();
    void JumpIfAsked();
    void PlayFootstepSounds();
    void MoveFollowers();
    // True when a hit among the first `count` belongs to another collider; clears the buffer then.
    bool HitOther(std::array<engine::RaycastHit, kCastHits>& hits, int count) const;
};

}  // namespace game::FPSControllerVorn

namespace engine {
// Written in data as an object of input names; names left out keep their defaults.
template <>
struct FieldCodec<game::FPSControllerVorn::FpsInput> {
    static constexpr const char* kName = "object of input names";
    static void Load(game::FPSControllerVorn::FpsInput& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const game::FPSControllerVorn::FpsInput& in);
};
}  // namespace engine
