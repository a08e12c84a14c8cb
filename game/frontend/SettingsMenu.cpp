/*
 * Lets the player change settings from rows in a panel and writes the changes out. Each
 * SettingControl finds its setting by key in Awake, then passes values between its slider or Next
 * and the world's Settings, refreshing the row every frame so that a change made elsewhere shows
 * too. SettingsMenu is not told of these changes: while open, its Update asks Settings whether
 * something is unsaved and saves once no slider is held. It also switches pages and places the
 * blocks again when the screen changes between wide and tall.
 */
#include "game/frontend/SettingsMenu.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/SliderDrag.h"
#include "engine/ui/UiSystem.h"

namespace game {

const engine::TypeInfo& SettingControl::Reflect() {
    static const auto info = engine::TypeInfo::For<SettingControl>("SettingControl")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("key", &SettingControl::key)
                                 .Field("valueText", &SettingControl::valueText)
                                 .Field("percent", &SettingControl::percent)
                                 .Operation("Next", &SettingControl::Next)
                                 .Check(&SettingControl::CheckKey);
    return info;
}

void SettingControl::CheckKey(const SettingControl& control, const std::string&) {
    // A known key passes at once. Otherwise the error lists the valid keys, separated by commas,
    // so a misspelt one can be corrected from the message alone.
    if (engine::FindSetting(control.key)) return;
    std::string known;
    for (const engine::SettingInfo& s : engine::SettingInfos())
        known += fmt::format("{}{}", known.empty() ? "" : ", ", s.key);
    throw engine::InvalidField("key", fmt::format("no setting '{}' (there are {})", control.key, known));
}

const engine::SettingInfo& SettingControl::Setting() const {
    // The pointer is null until Awake has found the key, so a call that comes too early, or with
    // an unknown key, throws here instead of dereferencing null.
    if (!setting) throw engine::MissingReference(fmt::format("no setting '{}'", key));
    return *setting;
}

void SettingControl::Awake() {
    setting = engine::FindSetting(key);
    if (auto* slider = GetGameObject().GetComponent<engine::Slider>(); slider && setting) {
        // Filled in before the first Show, and sliderShown is read back from the bar, so the bar's
        // initial value is not mistaken for a move by the player.
        slider->SetValue(World().Settings().Get(*setting));
        sliderShown = slider->Value();
    }
}

void SettingControl::Next() {
    const engine::SettingInfo& s = Setting();
    engine::Settings& settings = World().Settings();
    const float now = settings.Get(s);
    // A toggle treats any value but 0 as on. A choice counts from 0 to its maximum: with a maximum
    // of 2, 1 steps to 2 and 2 wraps to 0. Other kinds match neither test and only get their row
    // refreshed.
    if (s.kind == engine::SettingKind::Toggle) settings.Set(s, now != 0.0f ? 0.0f : 1.0f);
    if (s.kind == engine::SettingKind::Choice) settings.Set(s, now + 1.0f > s.maximum ? 0.0f : now + 1.0f);
    Show();
}

void SettingControl::Update() { Show(); }

void SettingControl::Show() {
    const engine::SettingInfo& s = Setting();
    engine::Settings& settings = World().Settings();
    // The player's move is read before the setting is written back to the bar; the other way
    // round, the write would wipe out the move.
    if (auto* slider = GetGameObject().GetComponent<engine::Slider>()) {
        // Compared with what was shown, not with the setting: a stored value beyond the bar's
        // range is shown at its end and kept, until the player moves the bar.
        if (slider->Value() != sliderShown) settings.Set(s, slider->Value());
        // Read back because the bar may not hold what it was given. With a bar ending at 1 and a
        // stored 1.5, Value and sliderShown are both 1, so the next frame sees no change and 1.5
        // stays stored.
        slider->SetValue(settings.Get(s));
        sliderShown = slider->Value();
    }
    if (!valueText) return;
    const float value = settings.Get(s);
    // Only a number setting is shown as a percentage, 0.8 as "80%"; for other kinds the flag has
    // no effect and the setting's own label is used.
    std::string text = percent && s.kind == engine::SettingKind::Number ? fmt::format("{:.0f}%", value * 100.0f)
                                                                        : s.Label(value);
    if (settings.Overridden(s)) text += "*";  // the panel's status line says what the mark means
    valueText->SetText(std::move(text));
}

const engine::TypeInfo& SettingsMenu::Reflect() {
    static const auto info = engine::TypeInfo::For<SettingsMenu>("SettingsMenu")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("Panel", &SettingsMenu::Panel)
                                 .Field("ControlsPanel", &SettingsMenu::ControlsPanel)
                                 .Field("Status", &SettingsMenu::Status)
                                 .Field("pages", &SettingsMenu::pages)
                                 .Field("blocks", &SettingsMenu::blocks)
                                 .Field("landscape", &SettingsMenu::landscape)
                                 .Field("portrait", &SettingsMenu::portrait)
                                 .Field("lateRows", &SettingsMenu::lateRows)
                                 .Field("lateRowsInto", &SettingsMenu::lateRowsInto)
                                 .Operation("Open", &SettingsMenu::Open)
                                 .Operation("Close", &SettingsMenu::Close)
                                 .Operation("NextPage", &SettingsMenu::NextPage)
                                 .Operation("ShowControls", &SettingsMenu::ShowControls)
                                 .Operation("HideControls", &SettingsMenu::HideControls)
                                 .Check(&SettingsMenu::CheckBlocks);
    return info;
}

// Place and MakeLateRows pair these lists by index, so a list of the wrong length is refused with
// the name of the field at fault. A null late row or parent is refused too; when both are null,
// "lateRows" is the one named.
void SettingsMenu::CheckBlocks(const SettingsMenu& menu, const std::string&) {
    if (menu.landscape.size() != menu.blocks.size())
        throw engine::InvalidField(
            "landscape", fmt::format("has {} places for {} blocks", menu.landscape.size(), menu.blocks.size()));
    if (menu.portrait.size() != menu.blocks.size())
        throw engine::InvalidField(
            "portrait", fmt::format("has {} places for {} blocks", menu.portrait.size(), menu.blocks.size()));
    if (menu.lateRowsInto.size() != menu.lateRows.size())
        throw engine::InvalidField(
            "lateRowsInto", fmt::format("has {} places for {} rows", menu.lateRowsInto.size(), menu.lateRows.size()));
    for (std::size_t i = 0; i < menu.lateRows.size(); ++i)
        if (!menu.lateRows[i] || !menu.lateRowsInto[i])
            throw engine::InvalidField(menu.lateRows[i] ? "lateRowsInto" : "lateRows",
                                       fmt::format("entry {} is null", i));
}

bool SettingsMenu::IsOpen() const { return Panel->ActiveSelf() || ControlsPanel->ActiveSelf(); }

void SettingsMenu::MakeLateRows() {
    if (lateRowsMade) return;
    // Set for the life of the menu, so opening the panel again does not add a second copy of each
    // row.
    lateRowsMade = true;
    for (std::size_t i = 0; i < lateRows.size(); ++i) {
        if (!lateRows[i] || !lateRowsInto[i]) continue;
        engine::Ref<engine::GameObject> row = World().Instantiate(*lateRows[i]);
        if (row) row->GetTransform().SetParent(&lateRowsInto[i]->GetTransform(), false);
    }
}

// Starts at the first group whatever was showing when the panel was last closed. The late rows are
// made first, so they are in place before the panel and its page are switched on.
void SettingsMenu::Open() {
    MakeLateRows();
    ControlsPanel->SetActive(false);
    Panel->SetActive(true);
    ShowPage(0);
    Place();
}

// With three pages, page 2 goes to (2 + 1) % 3 = 0. The empty case is tested first because a
// remainder by zero is undefined.
void SettingsMenu::NextPage() { ShowPage(pages.empty() ? 0 : (page + 1) % pages.size()); }

void SettingsMenu::ShowPage(std::size_t index) {
    page = index;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i]) pages[i]->SetActive(i == page);
}

void SettingsMenu::Close() {
    Panel->SetActive(false);
    ControlsPanel->SetActive(false);
    // Does not wait for a drag to end as Update does: once the panel is closed, Update returns
    // early and would not save the change.
    Save();
}

void SettingsMenu::ShowControls() {
    Panel->SetActive(false);
    ControlsPanel->SetActive(true);
    Place();
}

// The group of rows last shown is still the active one, since neither this nor ShowControls goes
// through ShowPage.
void SettingsMenu::HideControls() {
    ControlsPanel->SetActive(false);
    Panel->SetActive(true);
}

bool SettingsMenu::Dragging() const {
    std::vector<engine::SliderDrag*> drags;
    Panel->GetComponentsInChildren(drags);
    for (const engine::SliderDrag* d : drags)
        if (d->Dragging()) return true;
    return false;
}

void SettingsMenu::Update() {
    if (!IsOpen()) return;
    Place();
    // Esc steps back a page; the pause panel below is left to its own buttons.
    if (World().Input().GetKeyDown(engine::Key::Escape)) {
        if (ControlsPanel->ActiveSelf()) HideControls();
        else Close();
    }
    // Once per change, not per frame of a drag: every save is a whole-file write.
    if (World().Settings().Unsaved() && !Dragging()) Save();
    if (!Status) return;
    bool overridden = false;
    for (const engine::SettingInfo& setting : engine::SettingInfos())
        overridden |= World().Settings().Overridden(setting);
    // A failed save hides the note about the marks, and with neither to report the line is
    // cleared.
    Status->SetText(!saveError.empty() ? saveError : overridden ? "* set for this run by the command line" : "");
}

void SettingsMenu::OnDestroy() {
    // The window closed with a change not yet written (a drag still held).
    if (World().Settings().Unsaved()) Save();
}

void SettingsMenu::Save() {
    std::string error;
    const bool saved = World().Settings().Save(error);
    saveError = saved ? std::string() : fmt::format("Settings could not be saved: {}", error);
    if (Status) Status->SetText(saveError);
    // Logged once per menu object, though Save may fail again on later changes; the panel still
    // shows the latest error.
    if (!saved && !warned) {
        warned = true;
        World().Log().Warning("settings: not saved: {}", error);
    }
}

void SettingsMenu::Place() {
    const engine::Vec2 screen = World().Ui().ScreenSize();
    // A square window counts as wide. Since layout starts at -1, the first call always places the
    // blocks; later calls return early until the orientation flips, so calling this every frame
    // costs little, and a block moved by other code stays where it was put until then.
    const int now = screen.y > screen.x ? 1 : 0;
    if (now == layout) return;
    layout = now;
    const std::vector<engine::Vec2>& places = now ? portrait : landscape;
    // A null block, or one without a UiRect, is passed over but still uses up its index, so the
    // blocks after it keep their own places.
    for (std::size_t i = 0; i < blocks.size() && i < places.size(); ++i)
        if (blocks[i])
            if (auto* rect = blocks[i]->GetComponent<engine::UiRect>()) rect->anchoredPosition = places[i];
}

}  // namespace game
