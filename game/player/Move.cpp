/*
 * Turns held keys into movement and animation for one character, frame by frame. Update runs the
 * forward step first, then the clip keys, then turning. The build-up in move chooses between walk
 * and run; releasing the up arrow resets it and may start a glide, whose progress is carried
 * across frames in stop and delay. Without an Animation component, looked up once at start, the
 * object can still walk and turn.
 */
#include "game/player/Move.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {
namespace {

constexpr float kWalkSpeed = 5.0f;  // units per second at AddWalkSpeed 1
constexpr float kRunSpeed = 20.0f;  // units per second at AddRunSpeed 1
constexpr float kRestMove = 20.0f;
// Starting from 20 and growing by 1.015 a frame, move passes 250 on the 170th held frame: about
// 2.8 seconds at 60 frames per second, 5.7 at 30.
constexpr float kRunAbove = 250.0f;
constexpr float kBuildUp = 1.015f;  // per frame, so the change to a run follows the frame rate
// Counted per frame, not per second, so a glide lasts about 40 frames at any frame rate.
constexpr float kGlideRate = 0.025f;
constexpr float kTurnSpeed = 100.0f;  // degrees per second

struct ClipKey {
    engine::Key key;
    const char* clip;
    float fade;  // seconds
    bool backToIdle;
};
// Tested in this order every frame; a key without its clip ends the frame's work.
constexpr ClipKey kClipKeys[] = {
    {engine::Key::V, "damage away", 0.2f, true}, {engine::Key::C, "dead away", 0.2f, false},
    {engine::Key::E, "attack03", 0.2f, true},    {engine::Key::Q, "attack01", 0.2f, true},
    {engine::Key::W, "attack02", 0.2f, true},    {engine::Key::A, "drop down", 0.2f, false},
    {engine::Key::Z, "sit up", 0.2f, true},      {engine::Key::S, "damage", 0.1f, true},
    {engine::Key::X, "dead", 0.1f, false},       {engine::Key::D, "idle02", 0.1f, true},
};

}  // namespace

const engine::TypeInfo& Move::Reflect() {
    static const auto info = engine::TypeInfo::For<Move>("Move")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("move", &Move::move)
                                 .Field("stop", &Move::stop)
                                 .Field("blend", &Move::blend)
                                 .Field("delay", &Move::delay)
                                 .Field("AddRunSpeed", &Move::AddRunSpeed)
                                 .Field("AddWalkSpeed", &Move::AddWalkSpeed)
                                 .Field("hasAniComp", &Move::hasAniComp)
                                 .Operation("MoveActive", &Move::MoveActive);
    return info;
}

void Move::Start() { hasAniComp = GetGameObject().GetComponent<engine::Animation>() != nullptr; }

engine::Animation& Move::Clips() const {
    // hasAniComp is set at start, so a component removed later has to be caught here.
    engine::Animation* clips = GetGameObject().GetComponent<engine::Animation>();
    if (!clips) throw engine::MissingReference("Move: the Animation component has been removed");
    return *clips;
}

bool Move::CheckAniClip(const std::string& clipname) const {
    const engine::Animation* clips = GetGameObject().GetComponent<engine::Animation>();
    return clips && clips->HasClip(clipname);
}

void Move::Forward(float distance) {
    GetTransform().Translate(engine::Vec3(0.0f, 0.0f, distance), engine::Space::Self);
}

void Move::MoveActive() {
    const engine::Input& input = World().Input();
    const float dt = World().Time().deltaTime;
    const bool held = input.GetKey(engine::Key::UpArrow);
    if (!hasAniComp) {
        if (held) Forward(AddWalkSpeed * kWalkSpeed * dt);
        return;
    }
    engine::Animation& clips = Clips();
    if (held) {
        move *= kBuildUp;
        float speed;
        // A model with no run clip keeps walking however far move has grown.
        if (move > kRunAbove && CheckAniClip("run")) {
            clips.CrossFade("run", 0.3f);
            speed = AddRunSpeed * kRunSpeed;
        } else {
            clips.Play("walk");
            speed = AddWalkSpeed * kWalkSpeed;
        }
        Forward(speed * dt);
    }
    // Handled before the glide below, so a released run takes its first glide step in the same
    // frame.
    if (input.GetKeyUp(engine::Key::UpArrow)) {
        if (clips.IsPlaying("walk")) clips.CrossFade("idle01", 0.3f);
        if (clips.IsPlaying("run")) {
            clips.CrossFade("idle01", 0.5f);
            stop = true;
        }
        move = kRestMove;
    }
    if (stop) {
        const float a = dt * kRunSpeed * AddRunSpeed;
        const float t = std::clamp(delay, 0.0f, 1.0f);
        // Linear fade from a full running step to nothing: with a frame time of 0.02 and
        // AddRunSpeed 1, a is 0.4, so delay 0 gives 0.4, delay 0.5 gives 0.2 and delay 1 gives 0,
        // which ends the glide.
        blend = a + (0.0f - a) * t;
        if (blend > 0.0f) {
            Forward(blend);
            delay += kGlideRate;
        } else {
            stop = false;
            // Without this reset the next glide would end on its first step.
            delay = 0.0f;
        }
    }
}

void Move::Update() {
    MoveActive();
    const engine::Input& input = World().Input();
    if (hasAniComp) {
        engine::Animation& clips = Clips();
        for (const ClipKey& k : kClipKeys) {
            // The loop goes on after a match, so with two keys down the later row issues its fade
            // last.
            if (!input.GetKey(k.key)) continue;
            if (!CheckAniClip(k.clip)) return;  // turning is skipped too while such a key is held
            clips.CrossFade(k.clip, k.fade);
            if (k.backToIdle) clips.CrossFadeQueued("idle01", 0.3f);
        }
    }
    const float dt = World().Time().deltaTime;
    if (input.GetKey(engine::Key::LeftArrow)) GetTransform().Rotate(engine::Vec3(0.0f, -kTurnSpeed * dt, 0.0f));
    if (input.GetKey(engine::Key::RightArrow)) GetTransform().Rotate(engine::Vec3(0.0f, kTurnSpeed * dt, 0.0f));
}

}  // namespace game
