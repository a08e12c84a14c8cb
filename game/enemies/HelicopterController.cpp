#include "game/enemies/HelicopterController.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace game {

const engine::TypeInfo& HelicopterController::Reflect() {
    static const auto info = engine::TypeInfo::For<HelicopterController>("HelicopterController")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("HeliSound", &HelicopterController::HeliSound);
    return info;
}

void HelicopterController::Start() {
    audioSource = GetGameObject().GetComponent<engine::AudioSource>();
    audioSource->clip = HeliSound;  // the loop flag stays as the template has it
    audioSource->Play();
}

void HelicopterController::Update() {
    // About (0, -1, 0): counter-clockwise seen from above, 18 degrees a second at the default speed.
    const float degrees = World().Time().deltaTime * 90.0f * speed;
    GetTransform().RotateAround(engine::Vec3(0.0f), engine::Vec3(0.0f, -1.0f, 0.0f), degrees);
}

}  // namespace game
