#include "game/frontend/HudLayout.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"

namespace game {

const engine::TypeInfo& SpeedReadout::Reflect() {
    static const auto info = engine::TypeInfo::For<SpeedReadout>("SpeedReadout")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("source", &SpeedReadout::source)
                                 .Field("prefix", &SpeedReadout::prefix)
                                 .Field("normalText", &SpeedReadout::normalText);
    return info;
}

void SpeedReadout::Awake() { Bind(label); }

void SpeedReadout::LateUpdate() {
    const std::string& speed = source->GetText();
    const bool shown = !speed.empty() && speed != normalText;
    label->SetEnabled(shown);
    if (shown) label->SetText(prefix + speed);
}

const engine::TypeInfo& PortraitNotice::Reflect() {
    static const auto info = engine::TypeInfo::For<PortraitNotice>("PortraitNotice")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("notice", &PortraitNotice::notice)
                                 .Field("pauseButton", &PortraitNotice::pauseButton);
    return info;
}

void PortraitNotice::Update() {
    const bool now = World().Ui().Portrait();
    if (notice->ActiveSelf() != now) notice->SetActive(now);
    // Only a game that runs is paused (not one already paused or over), and only through a
    // pause button a player could press, so the panel, the time scale and the game agree.
    const bool turnedUpright = now && !upright;
    upright = now;
    if (turnedUpright && World().Time().timeScale > 0.0f && pauseButton && pauseButton->IsActiveAndEnabled() &&
        pauseButton->interactable)
        pauseButton->Click();
}

}  // namespace game
