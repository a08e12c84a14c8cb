#pragma once
// What keeps the arenas' interface readable on every screen: the time-scale readout a player can
// read, the notice that asks to turn a phone held upright, and the range of control sizes the
// layout is laid out for.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/platform/Settings.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

// The on-screen control sizes (UiSystem::SetControlLayout) at which the arenas' controls fit
// every listed screen without overlapping (tests/game/HudLayoutTest.cpp checks both ends). Below
// 1 a button would be under 48 points on the smallest phones. The player's control size setting
// takes this range.
inline constexpr float kMinControlScale = engine::kMinControlSize;
inline constexpr float kMaxControlScale = engine::kMaxControlSize;
// The HUD scales (UiSystem::SetHudStyle) at which the read-outs stay clear of the controls and
// of each other on every listed screen (checked at both ends); the HUD scale setting takes it.
inline constexpr float kMinHudScale = engine::kMinHudScale;
inline constexpr float kMaxHudScale = engine::kMaxHudScale;

// Shows a firearm's time-scale text labelled ("speed 0.5") on its own object's Text, and
// nothing while it reads the normal speed. The firearm keeps writing its own text.
class SpeedReadout final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::Text> source;  // what the firearm writes ("1.0", "0.5" ... "0.0")
    std::string prefix = "speed ";
    std::string normalText = "1.0";  // shown as nothing

protected:
    void Awake() override;
    void LateUpdate() override;  // after the firearms' Update has written this frame's text

private:
    engine::Ref<engine::Text> label;
};

// While the screen is taller than wide, shows `notice` (a panel over the whole arena asking to
// turn the device). Turning upright while the game runs presses `pauseButton`, so the arena
// waits under its pause panel until the player turns back and continues.
class PortraitNotice final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> notice;
    engine::Ref<engine::Button> pauseButton;

protected:
    void Update() override;

private:
    bool upright = false;  // as of the last frame
};

}  // namespace game
