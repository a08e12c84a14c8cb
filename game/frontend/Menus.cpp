#include "game/frontend/Menus.h"

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "game/flow/GameManager.h"

namespace game {

const engine::TypeInfo& Menu::Reflect() {
    static const auto info = engine::TypeInfo::For<Menu>("Menu")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("PlayModeMenu", &Menu::PlayModeMenu)
                                 .Field("Cam1", &Menu::Cam1)
                                 .Field("audioSource", &Menu::audioSource)
                                 .Field("UIsfx", &Menu::UIsfx)
                                 .Operation("Battle", &Menu::Battle)
                                 .Operation("Battle2", &Menu::Battle2)
                                 .Operation("Playmode", &Menu::Playmode)
                                 .Operation("Back", &Menu::Back)
                                 .Operation("Quit", &Menu::Quit);
    return info;
}

const engine::TypeInfo& GameOverMenu::Reflect() {
    static const auto info = engine::TypeInfo::For<GameOverMenu>("GameOverMenu")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("PauseMenu", &GameOverMenu::PauseMenu)
                                 .Operation("Quit", &GameOverMenu::Quit);
    return info;
}

const engine::TypeInfo& ApplicationManager::Reflect() {
    static const auto info = engine::TypeInfo::For<ApplicationManager>("ApplicationManager")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Operation("Quit", &ApplicationManager::Quit);
    return info;
}

void Menu::StartArena(const char* arena) {
    engine::World& world = World();
    if (world.Scenes().ActiveSceneName() == "Menu") world.Scenes().LoadScene(arena);
    Click();
}

void Menu::Battle() { StartArena("Map1"); }
void Menu::Battle2() { StartArena("Map2"); }

void Menu::Playmode() {
    Cam1->SetActive(false);
    PlayModeMenu->SetActive(true);
    Click();
}

void Menu::Back() {
    PlayModeMenu->SetActive(false);
    Cam1->SetActive(true);
    Click();
}

void Menu::Quit() {
    World().Application().Quit();
    Click();
}

void Menu::Click() {
    audioSource = GetGameObject().GetComponent<engine::AudioSource>();
    audioSource->clip = UIsfx;
    audioSource->PlayOneShot(UIsfx);  // overlaps a click still sounding
}

void GameOverMenu::Update() {
    // Buttons are pressed before Update, so without these tests the frame of a Quit or a
    // Restart would stop time again and the menu, or the reloaded arena, would start frozen.
    const engine::Ref<GameManager>& manager = GameManager::instance;
    if (leaving || !manager || manager->GetGameObject().IsDestroyRequested() || !manager->gameOver) return;
    PauseMenu->SetActive(true);
    World().Time().timeScale = 0.0f;
}

void GameOverMenu::Quit() {
    leaving = true;
    World().Scenes().LoadScene("Menu");
    // A manager left in charge would carry this game's over flag into the next arena, whose own
    // manager would then stand down: the next game would be over before it began.
    if (GameManager::instance) {
        GameManager::instance->RecordBestLevel();
        World().Destroy(GameManager::instance->GetGameObject());
    }
    World().Time().timeScale = 1.0f;
}

void ApplicationManager::Quit() { World().Application().Quit(); }

}  // namespace game
