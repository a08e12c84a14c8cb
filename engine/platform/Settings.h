#pragma once
// What the player set: look, volumes, the on-screen controls and HUD, colours, graphics. Kept in the data
// folder's "settings.json" and read once when the World starts.
//
// The file is one JSON object: {"version": 1, "lookSensitivity": 1.5, "invertLook": false, ...},
// one key per entry of SettingInfos() (numbers, true/false, or a choice by its name). A missing
// file gives the defaults; an unreadable or broken one, or values that are not what their key
// takes, give one warning and the defaults for what could not be used. Keys this build does not
// know are kept and written back, so a newer build's settings survive an older one.
//
// Values() is what the run uses: the stored settings with the run's overrides on top (the
// command-line flags). An override is never written: saving after the player changed another
// setting keeps the stored value of the overridden one; setting that one itself ends its override.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Json.h"
#include "engine/math/Math.h"

namespace engine {

class Log;
class PlayerFiles;

// Colours for the damage edge and the health bars.
enum class Palette {
    Standard,     // red for damage; bars from green (full) to red (empty)
    ColourBlind,  // orange for damage; bars from blue (full) to orange (empty): apart for every kind of colour
                  // blindness
};

// The crosshair's colour, chosen from a few that read on any arena.
enum class CrosshairColour { White, Green, Yellow, Cyan, Magenta, Red };

// How much the client spends on drawing: Low for weak phones and software renderers, High for
// desktops; Auto lets the client choose from the renderer it finds.
enum class GraphicsQuality { Auto, Low, High };
// The most pixels drawn per screen point (the device's pixel ratio, capped): fewer pixels for a
// weak phone's GPU. Auto: the web build picks one from the first frames' speed.
enum class RenderScale { Auto, Scale075, Scale1, Scale15, Scale2, Scale3 };

// The control sizes the player can pick: the range the shipped arenas' controls are laid out to
// fit every listed screen at (game::kMinControlScale, kMaxControlScale; tests/game/HudLayoutTest).
inline constexpr float kMinControlSize = 1.0f;
inline constexpr float kMaxControlSize = 1.25f;
// The HUD scales likewise: the read-outs grow about their anchors and stay clear of the controls
// and of each other up to the largest (game::kMinHudScale, kMaxHudScale).
inline constexpr float kMinHudScale = 1.0f;
inline constexpr float kMaxHudScale = 1.25f;

struct PlayerSettings {
    float lookSensitivity = 1.0f;  // times the mouse's pixels and the stick's speed; [0.01, 100]
    bool invertLook = false;       // up on the mouse or stick looks down
    float masterVolume = 1.0f;     // [0, 1], times each bus
    float effectsVolume = 1.0f;    // [0, 1]: sounds of the game
    float musicVolume = 1.0f;      // [0, 1]
    float controlSize = 1.0f;      // the control layout's scale (UiSystem::SetControlLayout); [kMin, kMaxControlSize]
    float controlOpacity = 1.0f;   // and times their designed opacity; [0.2, 1]
    float hudScale = 1.0f;         // the HUD's read-outs, times their scale; [kMin, kMaxHudScale]
    CrosshairColour crosshairColour = CrosshairColour::White;
    Palette palette = Palette::Standard;
    bool leftHanded = false;  // the control layout mirrored: stick on the right, buttons on the left
    GraphicsQuality graphicsQuality = GraphicsQuality::Auto;
    RenderScale renderScale = RenderScale::Auto;

    // The render scale's pixels per point; 0 for Auto.
    float RenderScaleCap() const;

    // The crosshair colour as RGBA, alpha 1.
    Vec4 CrosshairRgba() const;
    // The red edge and the low-health vignette, in this palette (alpha 1; the drawer fades it).
    Vec4 DamageRgba() const;
    // A health bar's fill at `fraction` of full health (0 empty, 1 full), in this palette.
    Vec4 HealthBarRgba(float fraction) const;
};

enum class SettingKind { Number, Toggle, Choice };

// One setting: its key in the file and the panel, its kind and range, and how it is read and
// written. Toggles read as 0 or 1, choices as their index.
struct SettingInfo {
    const char* key;
    SettingKind kind;
    float minimum = 0.0f;  // numbers
    float maximum = 1.0f;
    std::span<const char* const> choices;  // choices: names in the file
    std::span<const char* const> labels;   // choices: what the panel shows
    float (*get)(const PlayerSettings&) = nullptr;
    void (*set)(PlayerSettings&, float) = nullptr;

    // `value` fitted to the setting: clamped, 0 or 1, a whole index.
    float Normalise(float value) const;
    // What the panel shows for `value`: "On"/"Off", the choice's label, or the number.
    std::string Label(float value) const;
};

// Every setting, in the order the file writes them.
std::span<const SettingInfo> SettingInfos();
const SettingInfo* FindSetting(std::string_view key);

class Settings {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kFileName = "settings.json";

    Settings(PlayerFiles& files, Log& log) : files(files), log(log) {}

    // Reads the file (see the top of this file); the run's overrides stay on top.
    void Load();
    // What the run uses.
    const PlayerSettings& Values() const { return effective; }
    // What the file keeps.
    const PlayerSettings& Stored() const { return stored; }

    float Get(const SettingInfo& setting) const { return setting.get(effective); }
    // The player's choice: stored and used, its override (if any) ended. Saved by Save.
    void Set(const SettingInfo& setting, float value);
    // For this run only (a command-line flag); false for a key there is no setting for.
    bool OverrideForRun(std::string_view key, float value);
    bool Overridden(const SettingInfo& setting) const;

    // Writes the stored settings when the player changed one since the last save. False, with
    // `error` set, when the write failed (the settings stay in use, and unsaved). With no data
    // folder nothing is kept, which is no failure.
    bool Save(std::string& error);
    bool Unsaved() const { return dirty; }
    // Bumped on every change of Values(), so services apply them only when they change.
    std::uint64_t Revision() const { return revision; }

private:
    std::size_t IndexOf(const SettingInfo& setting) const;
    std::string Document() const;

    PlayerFiles& files;
    Log& log;
    PlayerSettings stored;
    PlayerSettings effective;
    std::vector<bool> overridden = std::vector<bool>(SettingInfos().size(), false);
    std::vector<JsonMember> unknown;  // keys of a newer build, written back as they were
    int fileVersion = kVersion;
    bool setAside = false;  // the file could not be used: move it aside before replacing it
    bool dirty = false;
    std::uint64_t revision = 1;
};

}  // namespace engine
