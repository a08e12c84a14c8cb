/*
 * Holds small, independent scene behaviours that react to a button, a key, the main camera or an
 * animation state. The first three poll their input in Update and act on their own transform or on
 * objects wired up in the scene. The sound hook is driven by the animator instead: Configure loads
 * its clip from the state's settings, and OnStateEnter later plays it on the animated object.
 */
#include "game/frontend/SceneBehaviours.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"

namespace game {
namespace {
constexpr float kLightTurnSpeed = 100.0f;  // degrees per second
}

const engine::TypeInfo& HideAndSee::Reflect() {
    static const auto info = engine::TypeInfo::For<HideAndSee>("HideAndSee")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("Running", &HideAndSee::Running)
                                 .Field("isNotRunning", &HideAndSee::isNotRunning);
    return info;
}

const engine::TypeInfo& PointLight::Reflect() {
    static const auto info = engine::TypeInfo::For<PointLight>("PointLight").Inherit(engine::Behaviour::Reflect());
    return info;
}

const engine::TypeInfo& LookAtCamera::Reflect() {
    static const auto info = engine::TypeInfo::For<LookAtCamera>("LookAtCamera").Inherit(engine::Behaviour::Reflect());
    return info;
}

void HideAndSee::Update() {
    const engine::VirtualInput& input = World().VirtualInput();
    // When both buttons go down in the same frame, "Fire3" wins and "StopRun" is ignored.
    if (input.GetButtonDown("Fire3")) {
        Running->SetActive(false);
        isNotRunning->SetActive(true);
    } else if (input.GetButtonDown("StopRun")) {
        Running->SetActive(true);
        isNotRunning->SetActive(false);
    }
}

void PointLight::Update() {
    const engine::Input& input = World().Input();
    // Scaled by the frame time so the turning rate is the same at any frame rate: a frame of 0.02
    // s gives 100 * 0.02 = 2 degrees. With both arrows held, the two turns cancel out.
    const float step = kLightTurnSpeed * World().Time().deltaTime;
    if (input.GetKey(engine::Key::LeftArrow)) GetTransform().Rotate(engine::Vec3(0.0f, step, 0.0f));
    if (input.GetKey(engine::Key::RightArrow)) GetTransform().Rotate(engine::Vec3(0.0f, -step, 0.0f));
}

void LookAtCamera::Start() { GetTransform().SetLocalScale(engine::Vec3(-1.0f, 1.0f, 1.0f)); }

void LookAtCamera::Update() {
    // Asked for again each frame and not kept, so a switch to another main camera is followed.
    const engine::Camera* camera = World().Render().MainCamera();
    if (!camera) throw engine::MissingReference("there is no main camera to face");
    GetTransform().LookAt(camera->GetTransform().Position(), engine::math::kUp);
}

void PlaySoundScript::Configure(const engine::JsonValue& settings, engine::LoadContext& context) {
    ReadSettings(settings, [&](const std::string& name, const engine::JsonValue& value) {
        // False reports a setting this class does not handle; only "soundClip" is loaded.
        if (name != "soundClip") return false;
        engine::FieldCodec<std::shared_ptr<const engine::AudioClip>>::Load(soundClip, value, context);
        return true;
    });
}

void PlaySoundScript::OnStateEnter(engine::Animator& animator, const std::string&, int) {
    engine::AudioSource* source = animator.GetGameObject().GetComponent<engine::AudioSource>();
    if (!source)
        throw engine::MissingReference("PlaySoundScript: no AudioSource on '" + animator.GetGameObject().Path() + "'");
    // The source keeps this clip after the state ends, so a later plain Play on it sounds the same
    // clip again.
    source->clip = soundClip;
    source->Play();  // from the start, cutting what the source was playing
}

}  // namespace game
