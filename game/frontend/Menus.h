#pragma once
// The front end: the main menu's buttons, the game-over panel that stops play, and a bare quit.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

// The "Menu" scene's buttons: open the play-mode panel and close it again, start an arena, quit;
// each clicks.
class Menu final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> PlayModeMenu;  // the play-mode panel
    engine::Ref<engine::GameObject> Cam1;          // hidden while the play-mode panel is open
    engine::Ref<engine::AudioSource> audioSource;  // fetched from this object on every click
    std::shared_ptr<const engine::AudioClip> UIsfx;

    void Battle();   // "Map1", from the menu scene only
    void Battle2();  // "Map2", from the menu scene only
    void Playmode();
    void Back();  // closes the play-mode panel: the menu as it was before Playmode
    void Quit();

private:
    void StartArena(const char* arena);
    void Click();
};

// Once the manager declares game over: shows the panel and holds game time at 0, every frame.
class GameOverMenu final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> PauseMenu;  // the game-over panel

    void Quit();  // back to "Menu", game time running again

protected:
    void Update() override;

private:
    bool leaving = false;  // Quit was pressed: time must stay running into the menu
};

class ApplicationManager final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    void Quit();
};

}  // namespace game
