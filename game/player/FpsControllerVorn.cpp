/*
 * Drives a first-person rigidbody character: smoothed look, movement, jumping, footstep audio and
 * a set of objects that copy its pose. FixedUpdate turns the arms and body, then moves along the
 * new heading, while Update places the arms and handles jumps, sound and followers. Both share
 * _isGrounded: contact callbacks set it through GroundTest, FixedUpdate clears it last, and a jump
 * clears it early. Start must run first, since it fetches the components that later methods
 * dereference. The codec at the end reads and writes the input names.
 */
#include "game/player/FpsControllerVorn.h"

#include <cmath>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Json.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/TouchControls.h"

namespace game::FPSControllerVorn {

namespace {

// Critically damped spring (Game Programming Gems 4, 1.10), without a speed limit.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    if (dt <= 0.0f) return current;  // stopped time leaves the value and its speed alone
    // The floor keeps the division below finite when smoothTime is zero or negative; such a value
    // then acts as a nearly immediate move.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x). With smoothTime 0.1 and dt 0.02, omega is 20, x is 0.4 and decay is
    // about 0.670; starting at rest at 0 with target 10, temp is -4 and the output about 0.62.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the output has passed the target, whichever side it came from. Dropping the speed
    // as well keeps the next call from carrying on past it.
    if ((target - current > 0.0f) == (output > target)) {  // never overshoot
        output = target;
        velocity = 0.0f;
    }
    return output;
}

// Shortest signed turn in degrees, in the range (-180, 180]. From 350 to 10 fmod gives -340, which
// becomes 20; from 10 to 350 it gives 340, which becomes -20.
float DeltaAngle(float current, float target) {
    float delta = std::fmod(target - current, 360.0f);
    if (delta < 0.0f) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

}  // namespace

// Aims at the current angle plus the shortest turn, not at the target itself, so going from 350 to
// 10 climbs towards 370 instead of sweeping back through 180. The stored angle is therefore not
// wrapped to one turn.
float SmoothRotation::Update(float target, float smoothTime, float deltaTime) {
    _current = SmoothDamp(_current, _current + DeltaAngle(_current, target), _currentVelocity, smoothTime, deltaTime);
    return _current;
}

float SmoothVelocity::Update(float target, float smoothTime, float deltaTime) {
    _current = SmoothDamp(_current, target, _currentVelocity, smoothTime, deltaTime);
    return _current;
}

// Pointers to members let MoveFollowers loop over fields that are reflected one by one. A new
// follower needs its field, its Reflect entry, a larger kFollowers and a line here; a slot left
// out of the list would be a null member pointer, which must not be dereferenced.
const std::array<engine::Ref<engine::GameObject> FpsControllerVorn::*, FpsControllerVorn::kFollowers>
    FpsControllerVorn::kFollowerSlots = {
        &FpsControllerVorn::Player2,  &FpsControllerVorn::Player3,  &FpsControllerVorn::Player4,
        &FpsControllerVorn::Player5,  &FpsControllerVorn::Player6,  &FpsControllerVorn::Player7,
        &FpsControllerVorn::Player8,  &FpsControllerVorn::Player9,  &FpsControllerVorn::Player10,
        &FpsControllerVorn::Player11, &FpsControllerVorn::Player12, &FpsControllerVorn::Player13,
        &FpsControllerVorn::Player14};

// The description is built on the first call and the same object is returned from then on.
const engine::TypeInfo& FpsControllerVorn::Reflect() {
    static const auto info = engine::TypeInfo::For<FpsControllerVorn>("FpsControllerVorn")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("Drag", &FpsControllerVorn::Drag)
                                 .Field("Player2", &FpsControllerVorn::Player2)
                                 .Field("Player3", &FpsControllerVorn::Player3)
                                 .Field("Player4", &FpsControllerVorn::Player4)
                                 .Field("Player5", &FpsControllerVorn::Player5)
                                 .Field("Player6", &FpsControllerVorn::Player6)
                                 .Field("Player7", &FpsControllerVorn::Player7)
                                 .Field("Player8", &FpsControllerVorn::Player8)
                                 .Field("Player9", &FpsControllerVorn::Player9)
                                 .Field("Player10", &FpsControllerVorn::Player10)
                                 .Field("Player11", &FpsControllerVorn::Player11)
                                 .Field("Player12", &FpsControllerVorn::Player12)
                                 .Field("Player13", &FpsControllerVorn::Player13)
                                 .Field("Player14", &FpsControllerVorn::Player14)
                                 .Field("pos", &FpsControllerVorn::pos)
                                 .Field("arms", &FpsControllerVorn::arms)
                                 .Field("armPosition", &FpsControllerVorn::armPosition)
                                 .Field("walkingSound", &FpsControllerVorn::walkingSound)
                                 .Field("runningSound", &FpsControllerVorn::runningSound)
                                 .Field("walkingSpeed", &FpsControllerVorn::walkingSpeed)
                                 .Field("runningSpeed", &FpsControllerVorn::runningSpeed)
                                 .Field("movementSmoothness", &FpsControllerVorn::movementSmoothness)
                                 .Field("jumpForce", &FpsControllerVorn::jumpForce)
                                 .Field("mouseSensitivity", &FpsControllerVorn::mouseSensitivity)
                                 .Field("rotationSmoothness", &FpsControllerVorn::rotationSmoothness)
                                 .Field("minVerticalAngle", &FpsControllerVorn::minVerticalAngle)
                                 .Field("maxVerticalAngle", &FpsControllerVorn::maxVerticalAngle)
                                 .Field("input", &FpsControllerVorn::input)
                                 .Field("_isGrounded", &FpsControllerVorn::_isGrounded);
    return info;
}

float FpsControllerVorn::RotateX() const { return World().VirtualInput().GetAxis(input.rotateX); }
float FpsControllerVorn::RotateY() const { return World().VirtualInput().GetAxis(input.rotateY); }
float FpsControllerVorn::Move() const { return World().VirtualInput().GetAxis(input.move); }
float FpsControllerVorn::Strafe() const { return World().VirtualInput().GetAxis(input.strafe); }
bool FpsControllerVorn::Run() const { return World().Input().GetButtonDown(input.run); }
bool FpsControllerVorn::Jump() const { return World().VirtualInput().GetButtonDown(input.jump); }

// Maps an angle into (-180, 180]: 350 becomes -10, 180 stays, and -180 becomes 180.
float FpsControllerVorn::NormalizeAngle(float angleDegrees) {
    while (angleDegrees > 180.0f) angleDegrees -= 360.0f;
    while (angleDegrees <= -180.0f) angleDegrees += 360.0f;
    return angleDegrees;
}

void FpsControllerVorn::Start() {
    _rigidbody = GetGameObject().GetComponent<engine::Rigidbody>();
    // Contacts must not tip the body over; its heading is set directly in
    // RotateCameraAndCharacter.
    _rigidbody->constraints = engine::RigidbodyConstraints::FreezeRotation;
    _collider = GetGameObject().GetComponent<engine::CapsuleCollider>();
    _audioSource = GetGameObject().GetComponent<engine::AudioSource>();
    AssignCharactersCamera();
    _audioSource->clip = walkingSound;
    _audioSource->loop = true;
    // Seeding the look smoothers with the present reading avoids a ramp from zero on the first
    // step.
    _rotationX = SmoothRotation(RotationXRaw());
    _rotationY = SmoothRotation(RotationYRaw());
    _velocityX = SmoothVelocity();
    _velocityZ = SmoothVelocity();
    ValidateRotationRestriction();
}

// Start ignores the returned transform and calls this only to line the arms up with the body,
// before the first look step builds on their rotation.
engine::Transform& FpsControllerVorn::AssignCharactersCamera() {
    const engine::Transform& body = GetTransform();
    arms->SetPosition(body.Position());
    arms->SetRotation(body.Rotation());
    return *arms;
}

// Leaves both limits within ±90 and in ascending order, which the clamp in
// RestrictVerticalRotation relies on. Clamping comes before the comparison: 120 and -20 become 90
// and -20, then swap to -20 and 90.
void FpsControllerVorn::ValidateRotationRestriction() {
    minVerticalAngle = ClampRotationRestriction(minVerticalAngle, -90.0f, 90.0f);
    maxVerticalAngle = ClampRotationRestriction(maxVerticalAngle, -90.0f, 90.0f);
    if (maxVerticalAngle < minVerticalAngle) {
        World().Log().Warning("maxVerticalAngle should be greater than minVerticalAngle.");
        std::swap(minVerticalAngle, maxVerticalAngle);
    }
}

float FpsControllerVorn::ClampRotationRestriction(float rotationRestriction, float min, float max) {
    if (rotationRestriction >= min && rotationRestriction <= max) return rotationRestriction;
    World().Log().Warning("Rotation restrictions should be between {} and {} degrees.", min, max);
    return engine::math::Clamp(rotationRestriction, min, max);
}

void FpsControllerVorn::FixedUpdate() {
    // Turning comes first because MoveCharacter converts its direction through the body's
    // transform, so movement follows this step's heading.
    RotateCameraAndCharacter();
    MoveCharacter();
    _isGrounded = false;  // the contact events after this step set it again
}

void FpsControllerVorn::OnCollisionEnter(const engine::Collision&) { GroundTest(); }
void FpsControllerVorn::OnCollisionStay(const engine::Collision&) { GroundTest(); }

// Casts can report the player's own collider, so a hit counts only if it belongs to something
// else. Only the first count entries are examined, and count must not exceed kCastHits. The buffer
// is wiped on success, which also overwrites the entry being looked at, so the return has to
// follow at once.
bool FpsControllerVorn::HitOther(std::array<engine::RaycastHit, kCastHits>& hits, int count) const {
    const engine::Collider* own = _collider.Get();
    for (const engine::RaycastHit& hit : std::span(hits).first(static_cast<std::size_t>(count))) {
        if (hit.collider && hit.collider != own) {
            hits.fill(engine::RaycastHit{});
            return true;
        }
    }
    return false;
}

void FpsControllerVorn::GroundTest() {
    // FixedUpdate clears the flag before each step; once one contact found ground, a sphere cast for
    // each further contact of the step could only set it again (a dozen enemies touching the player
    // made a dozen casts a step).
    if (_isGrounded) return;
    const engine::Bounds bounds = _collider->GetBounds();
    // Slightly narrower than the body, so a wall it merely touches is less likely to count as
    // ground. For extents of 0.5 by 1 the radius is 0.49 and the cast length 0.755, so the
    // sphere's lowest point ends 1.245 below the centre, 0.245 under the feet.
    const float radius = bounds.extents.x - 0.01f;
    const engine::QueryCount found = World().Physics().SphereCastAll(bounds.center, radius, -engine::math::kUp,
                                                                     bounds.extents.y - radius * 0.5f,
                                                                     _groundCastResults, engine::QueryTriggers::Ignore);
    if (HitOther(_groundCastResults, found.count)) _isGrounded = true;
}

void FpsControllerVorn::RotateCameraAndCharacter() {
    const float dt = World().Time().deltaTime;
    const float rotationX = _rotationX.Update(RotationXRaw(), rotationSmoothness, dt);
    const float rotationY = _rotationY.Update(RotationYRaw(), rotationSmoothness, dt);
    const float clampedY = RestrictVerticalRotation(rotationY);
    // Hands the limited value back to the smoother; otherwise it would go on from a pitch beyond
    // the limit.
    _rotationY.Current(clampedY);
    // The yaw factor multiplies on the right and so acts in the arms' own frame. Expressing world
    // up in that frame keeps the turn about the true vertical even while the arms are pitched,
    // which avoids building up roll.
    const engine::Vec3 worldUp = arms->InverseTransformDirection(engine::math::kUp);
    const engine::Quat rotation = arms->Rotation() * engine::math::AngleAxis(rotationX * 0.25f, worldUp) *
                                  engine::math::AngleAxis(clampedY * 0.25f, engine::Vec3(-1.0f, 0.0f, 0.0f));
    // The body takes only the yaw and stays upright. The arms are written afterwards, so if they
    // hang under the body its turn is not added to theirs.
    GetTransform().SetEulerAngles(engine::Vec3(0.0f, engine::math::EulerAngles(rotation).y, 0.0f));
    arms->SetRotation(rotation);

    // A fast drag wants a fast look and a slow one fine aim; exactly 20 keeps the last choice.
    const engine::TouchPad* pad = Drag->GetComponent<engine::TouchPad>();
    if (!pad) throw engine::MissingReference(fmt::format("Drag '{}' has no TouchPad", Drag->Name()));
    // A drag of (12, 16) has length 20 and changes nothing, while (24, 7) has length 25 and
    // selects 30. The choice is made after this step's rotation, so it can affect only later
    // steps.
    const float movement = glm::length(pad->FrameDelta());
    if (movement > 20.0f) mouseSensitivity = 30.0f;
    else if (movement < 20.0f) mouseSensitivity = 3.4f;
}

// Positive mouseY looks up while positive Euler x looks down, so the limits are shifted by the
// current pitch. With limits of ±90 and the arms 30 degrees down, mouseY may run from -59.99 to
// 119.99. A reading such as 330 must first become -30, or the range would be off by a full turn.
float FpsControllerVorn::RestrictVerticalRotation(float mouseY) const {
    const float current = NormalizeAngle(arms->EulerAngles().x);
    return engine::math::Clamp(mouseY, minVerticalAngle + current + 0.01f, maxVerticalAngle + current - 0.01f);
}

void FpsControllerVorn::MoveCharacter() {
    engine::Vec3 direction(Move(), 0.0f, Strafe());
    // Normalizing gives diagonals the same speed as straight moves and also discards how far an
    // axis is pushed. The guard is needed because normalizing a zero vector yields NaN.
    if (glm::dot(direction, direction) > 0.0f) direction = glm::normalize(direction);
    const engine::Vec3 worldDirection = GetTransform().TransformDirection(direction);
    const engine::Vec3 velocity = worldDirection * (Run() ? runningSpeed : walkingSpeed);
    // When blocked, no force is added and the body keeps the velocity it has. Clearing both
    // smoothers makes later movement build up from zero rather than from the speed before the
    // wall.
    if (CheckCollisionsWithWalls(velocity)) {
        _velocityX.Current(0.0f);
        _velocityZ.Current(0.0f);
        return;
    }
    const float dt = World().Time().deltaTime;
    const float smoothX = _velocityX.Update(velocity.x, movementSmoothness, dt);
    const float smoothZ = _velocityZ.Update(velocity.z, movementSmoothness, dt);
    const engine::Vec3 current = _rigidbody->Velocity();
    // VelocityChange ignores mass, so adding the difference brings the horizontal speed to the
    // smoothed one: 5 wanted and 3 present adds 2. The zero y leaves falling and jumping alone.
    _rigidbody->AddForce(engine::Vec3(smoothX - current.x, 0.0f, smoothZ - current.z),
                         engine::ForceMode::VelocityChange);
}

bool FpsControllerVorn::CheckCollisionsWithWalls(engine::Vec3 velocity) {
    if (_isGrounded) return false;  // walls only stop an airborne body, which would otherwise cling to them
    const engine::Bounds bounds = _collider->GetBounds();
    const float radius = _collider->radius;
    // Distance from the centre to each end sphere of the capsule: height 2 and radius 0.5 give
    // 0.5. The sweep below is then only 0.02 long, enough to find a wall practically in contact.
    const float halfHeight = _collider->height * 0.5f - radius;
    const engine::Vec3 up = engine::math::kUp * halfHeight;
    const engine::Vec3 direction = glm::dot(velocity, velocity) > 0.0f ? glm::normalize(velocity) : engine::Vec3(0.0f);
    const engine::QueryCount found = World().Physics().CapsuleCastAll(bounds.center + up, bounds.center - up, radius,
                                                                      direction, radius * 0.04f, _wallCastResults,
                                                                      engine::QueryTriggers::Ignore);
    return HitOther(_wallCastResults, found.count);
}

void FpsControllerVorn::Update() {
    const engine::Transform& body = GetTransform();
    arms->SetPosition(body.Position() + body.TransformDirection(armPosition));
    // Jumping goes before the sounds because it clears _isGrounded, which makes the footsteps
    // pause in the same frame.
    JumpIfAsked();
    PlayFootstepSounds();
    MoveFollowers();
}

void FpsControllerVorn::JumpIfAsked() {
    if (!_isGrounded || !Jump()) return;
    // Cleared here because several frames can pass before the next physics step, and another press
    // in one of them would jump again in the air.
    _isGrounded = false;
    _rigidbody->AddForce(engine::math::kUp * jumpForce, engine::ForceMode::Impulse);
}

void FpsControllerVorn::PlayFootstepSounds() {
    const engine::Vec3 v = _rigidbody->Velocity();
    // The dot product is the squared speed, so the threshold is about 0.32 units per second, with
    // vertical motion included.
    if (_isGrounded && glm::dot(v, v) > 0.1f) {
        _audioSource->clip = Run() ? runningSound : walkingSound;
        if (!_audioSource->IsPlaying()) _audioSource->Play();
    } else if (_audioSource->IsPlaying()) {
        _audioSource->Pause();
    }
}

// Places each assigned follower at one shared point, pos taken in the body's local space, with the
// body's rotation. Empty slots are skipped, so the fields may be filled in part.
void FpsControllerVorn::MoveFollowers() {
    const engine::Transform& body = GetTransform();
    const engine::Vec3 at = body.TransformPoint(pos);
    const engine::Quat rotation = body.Rotation();
    for (auto slot : kFollowerSlots) {
        const engine::Ref<engine::GameObject>& rig = this->*slot;
        if (!rig) continue;
        rig->GetTransform().SetPosition(at);
        rig->GetTransform().SetRotation(rotation);
    }
}

}  // namespace game::FPSControllerVorn

namespace engine {

void FieldCodec<game::FPSControllerVorn::FpsInput>::Load(game::FPSControllerVorn::FpsInput& out, const JsonValue& v,
                                                         LoadContext& context) {
    if (!v.IsObject()) ThrowWrongKind(v, kName);
    for (const auto& [key, value] : v.members) {
        std::string* name = key == "rotateX"   ? &out.rotateX
                            : key == "rotateY" ? &out.rotateY
                            : key == "move"    ? &out.move
                            : key == "strafe"  ? &out.strafe
                            : key == "run"     ? &out.run
                            : key == "jump"    ? &out.jump
                                               : nullptr;
        // An unknown key is an error, so a misspelt name is reported with its line instead of
        // being ignored. A key that is absent leaves the string already in out unchanged.
        if (!name) throw DataError(value.line, fmt::format("unknown input name field '{}'", key));
        FieldCodec<std::string>::Load(*name, value, context);
    }
}

// Doubled braces are how fmt writes a literal brace. The keys must match those Load accepts, since
// it throws on others.
std::string FieldCodec<game::FPSControllerVorn::FpsInput>::Dump(const game::FPSControllerVorn::FpsInput& in) {
    return fmt::format(
        R"({{"rotateX": "{}", "rotateY": "{}", "move": "{}", "strafe": "{}", "run": "{}", "jump": "{}"}})", in.rotateX,
        in.rotateY, in.move, in.strafe, in.run, in.jump);
}

}  // namespace engine
