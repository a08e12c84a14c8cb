#pragma once
// The settings panel, reachable from the menu and the pause panel: one row per setting, a
// controls page listing every binding, and what keeps both readable at any window shape.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {
struct SettingInfo;
class Slider;
class Template;
class SliderDrag;
class Text;
}  // namespace engine

namespace game {

// One row of the panel, bound to the setting named `key` (engine/platform/Settings.h). With a
// Slider on its object, moving the slider sets it; otherwise a Button bound to `Next` flips a
// toggle or steps through the choices. `valueText` shows the value the run uses, marked * when
// a command-line flag set it for this run.
class SettingControl final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::string key;
    engine::Ref<engine::Text> valueText;  // null: the row shows no value
    bool percent = false;                 // a number from 0 to 1 shown as "80%"

    void Next();  // toggles flip, choices step to the next (after the last, the first)

protected:
    void Awake() override;
    void Update() override;

private:
    static void CheckKey(const SettingControl& control, const std::string& scene);
    const engine::SettingInfo& Setting() const;
    void Show();
    const engine::SettingInfo* setting = nullptr;
    float sliderShown = 0.0f;  // the slider's value after the last frame: a change is the player's
};

// The panel's root: opens and closes its pages, saves what the player changed (once a drag
// ends, and on closing), and places its blocks for a wide or a tall screen. The canvas scales by
// the short side and the blocks anchor in the safe area, so rows and buttons keep their touch
// size on every screen; the settings are split over pages so that each fits a short side.
class SettingsMenu final : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> Panel;          // the settings page
    engine::Ref<engine::GameObject> ControlsPanel;  // the controls page
    engine::Ref<engine::Text> Status;               // a failed save, or what the rows' * marks
    // The settings page's groups of rows, one shown at a time; NextPage steps through them.
    std::vector<engine::Ref<engine::GameObject>> pages;
    // Blocks of either page, placed at landscape[i] on a wide screen and portrait[i] on a tall
    // one (reference pixels from the middle of the safe area).
    std::vector<engine::Ref<engine::GameObject>> blocks;
    std::vector<engine::Vec2> landscape;
    std::vector<engine::Vec2> portrait;
    // Rows made the first time the panel opens, lateRows[i] into lateRowsInto[i], rather than
    // with the panel: a row added so leaves the scenes' objects as they were, and with them the
    // state hashes of replays recorded before it (a run that never opens the panel).
    std::vector<std::shared_ptr<const engine::Template>> lateRows;
    std::vector<engine::Ref<engine::GameObject>> lateRowsInto;

    void Open();
    void Close();
    void NextPage();  // after the last group, the first
    void ShowControls();
    void HideControls();
    bool IsOpen() const;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    static void CheckBlocks(const SettingsMenu& menu, const std::string& scene);
    void MakeLateRows();
    void Save();
    void Place();
    void ShowPage(std::size_t index);
    bool Dragging() const;
    int layout = -1;  // 0 landscape, 1 portrait, -1 not laid out yet
    std::size_t page = 0;
    std::string saveError;  // the last save's failure, shown until a save succeeds
    bool warned = false;
    bool lateRowsMade = false;
};

}  // namespace game
