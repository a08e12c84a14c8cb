/*
 * Keeps two copies of the player's settings, the stored one the file holds and the effective one
 * the run uses. A static table describes each setting by key, kind, range and a getter and setter
 * that pass its value as a float; loading, saving and lookup all go through it. Load fills the
 * stored copy, then the effective one where there is no override. Set changes both copies and
 * marks them unsaved, OverrideForRun changes the effective one alone, and Save writes the stored
 * one.
 */
#include "engine/platform/Settings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/JsonWriting.h"
#include "engine/platform/PlayerFiles.h"

namespace engine {
namespace {

// Indexed by the enum's value, so the order must follow CrosshairColour. These names are what the
// file holds: renaming one makes files that use it fall back to the default, while the labels
// below can change freely.
constexpr const char* kCrosshairNames[] = {"white", "green", "yellow", "cyan", "magenta", "red"};
constexpr const char* kCrosshairLabels[] = {"White", "Green", "Yellow", "Cyan", "Magenta", "Red"};
constexpr const char* kPaletteNames[] = {"standard", "colour-blind"};
constexpr const char* kPaletteLabels[] = {"Standard", "Colour-blind safe"};
constexpr const char* kQualityNames[] = {"auto", "low", "high"};
constexpr const char* kQualityLabels[] = {"Auto", "Low", "High"};
constexpr const char* kRenderScaleNames[] = {"auto", "0.75", "1", "1.5", "2", "3"};
constexpr const char* kRenderScaleLabels[] = {"Auto", "0.75x", "1x", "1.5x", "2x", "3x"};
// Runs parallel to kRenderScaleNames and is indexed by RenderScale; the 0 in front stands for
// Auto, which has no fixed cap.
constexpr float kRenderScaleCaps[] = {0.0f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};

// Okabe and Ito's colours, told apart with every common colour blindness.
constexpr Vec4 kSafeBlue{0.0f, 0.45f, 0.70f, 1.0f};
constexpr Vec4 kSafeOrange{0.90f, 0.62f, 0.0f, 1.0f};

// The field is a template argument rather than a captured value, so the lambdas capture nothing
// and convert to the plain function pointers SettingInfo holds.
template <float PlayerSettings::*field>
SettingInfo Number(const char* key, float minimum, float maximum) {
    SettingInfo info{key, SettingKind::Number, minimum, maximum, {}, {}};
    info.get = [](const PlayerSettings& s) { return s.*field; };
    info.set = [](PlayerSettings& s, float v) { s.*field = v; };
    return info;
}

template <bool PlayerSettings::*field>
SettingInfo Toggle(const char* key) {
    SettingInfo info{key, SettingKind::Toggle, 0.0f, 1.0f, {}, {}};
    info.get = [](const PlayerSettings& s) { return s.*field ? 1.0f : 0.0f; };
    info.set = [](PlayerSettings& s, float v) { s.*field = v != 0.0f; };
    return info;
}

// Both arrays share N, so a name without a label does not compile. The maximum is the last index:
// three qualities give 2.
template <class E, E PlayerSettings::*field, std::size_t N>
SettingInfo Choice(const char* key, const char* const (&names)[N], const char* const (&labels)[N]) {
    SettingInfo info{key, SettingKind::Choice, 0.0f, static_cast<float>(N - 1), names, labels};
    info.get = [](const PlayerSettings& s) { return static_cast<float>(s.*field); };
    info.set = [](PlayerSettings& s, float v) { s.*field = static_cast<E>(static_cast<int>(v)); };
    return info;
}

// Built on the first call, so it is ready whenever a Settings object is constructed and sizes its
// override flags by it. The vector is const and does not move, which the pointers from FindSetting
// and the index arithmetic of IndexOf rely on.
const std::vector<SettingInfo>& Table() {
    static const std::vector<SettingInfo> table = {
        Number<&PlayerSettings::lookSensitivity>("lookSensitivity", 0.01f, 100.0f),
        Toggle<&PlayerSettings::invertLook>("invertLook"),
        Number<&PlayerSettings::masterVolume>("masterVolume", 0.0f, 1.0f),
        Number<&PlayerSettings::effectsVolume>("effectsVolume", 0.0f, 1.0f),
        Number<&PlayerSettings::musicVolume>("musicVolume", 0.0f, 1.0f),
        Number<&PlayerSettings::controlSize>("controlSize", kMinControlSize, kMaxControlSize),
        Number<&PlayerSettings::controlOpacity>("controlOpacity", 0.2f, 1.0f),
        Number<&PlayerSettings::hudScale>("hudScale", kMinHudScale, kMaxHudScale),
        Choice<CrosshairColour, &PlayerSettings::crosshairColour>("crosshairColour", kCrosshairNames, kCrosshairLabels),
        Choice<Palette, &PlayerSettings::palette>("palette", kPaletteNames, kPaletteLabels),
        Toggle<&PlayerSettings::leftHanded>("leftHanded"),
        Choice<GraphicsQuality, &PlayerSettings::graphicsQuality>("graphicsQuality", kQualityNames, kQualityLabels),
        Choice<RenderScale, &PlayerSettings::renderScale>("renderScale", kRenderScaleNames, kRenderScaleLabels),
    };
    return table;
}

// The value as the setting stores it; false (with `what` set) when it is not one.
bool ReadValue(const SettingInfo& setting, const JsonValue& v, float& out, std::string& what) {
    switch (setting.kind) {
        case SettingKind::Number: {
            float number = 0.0f;
            // A number outside the range is refused, not clamped: a masterVolume of 1.5 in the
            // file is reported and the default of 1 stays. Set, in contrast, clamps through
            // Normalise.
            if (!ToFinite(v, number) || number < setting.minimum || number > setting.maximum) {
                what = fmt::format("a number from {} to {}", setting.minimum, setting.maximum);
                return false;
            }
            out = number;
            return true;
        }
        case SettingKind::Toggle:
            if (!v.IsBool()) {
                what = "true or false";
                return false;
            }
            out = v.boolean ? 1.0f : 0.0f;
            return true;
        case SettingKind::Choice:
            for (std::size_t i = 0; i < setting.choices.size(); ++i)
                if (v.IsString() && v.string == setting.choices[i]) {
                    out = static_cast<float>(i);
                    return true;
                }
            what = "one of";
            // The comma goes before each name but the first, giving: one of "auto", "low", "high".
            for (std::size_t i = 0; i < setting.choices.size(); ++i)
                what += fmt::format("{} \"{}\"", i ? "," : "", setting.choices[i]);
            return false;
    }
    return false;
}

}  // namespace

Vec4 PlayerSettings::CrosshairRgba() const {
    static constexpr Vec4 kColours[] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 1.0f, 0.3f, 1.0f}, {1.0f, 0.9f, 0.1f, 1.0f},
                                        {0.1f, 0.9f, 1.0f, 1.0f}, {1.0f, 0.3f, 1.0f, 1.0f}, {1.0f, 0.2f, 0.15f, 1.0f}};
    const auto i = static_cast<std::size_t>(crosshairColour);
    return i < std::size(kColours) ? kColours[i] : kColours[0];
}

float PlayerSettings::RenderScaleCap() const {
    const auto i = static_cast<std::size_t>(renderScale);
    return i < std::size(kRenderScaleCaps) ? kRenderScaleCaps[i] : 0.0f;
}

Vec4 PlayerSettings::DamageRgba() const {
    return palette == Palette::ColourBlind ? kSafeOrange : Vec4(0.85f, 0.05f, 0.05f, 1.0f);
}

// In the standard palette one channel is full while the other ramps: 0.75 gives red 0.5 and green
// 1, 0.5 gives both at 1 (yellow), 0.25 gives red 1 and green 0.5.
Vec4 PlayerSettings::HealthBarRgba(float fraction) const {
    // std::clamp lets NaN through, so it is turned into an empty bar first.
    const float f = std::clamp(std::isnan(fraction) ? 0.0f : fraction, 0.0f, 1.0f);
    if (palette == Palette::ColourBlind) return glm::mix(kSafeOrange, kSafeBlue, f);
    // Full reads green, empty red, through yellow: a health bar needs no legend.
    return Vec4(std::min(1.0f, 2.0f * (1.0f - f)), std::min(1.0f, 2.0f * f), 0.15f, 1.0f);
}

float SettingInfo::Normalise(float value) const {
    // NaN would pass through the clamps below, and a choice's setter would then convert it to an
    // int, which is undefined.
    if (std::isnan(value)) value = minimum;
    switch (kind) {
        case SettingKind::Number: return std::clamp(value, minimum, maximum);
        case SettingKind::Toggle: return value != 0.0f ? 1.0f : 0.0f;
        // Rounded to the nearest index, then limited: with three choices 1.6 becomes 2, and so
        // does 7.
        case SettingKind::Choice: return std::clamp(std::round(value), 0.0f, maximum);
    }
    return value;
}

std::string SettingInfo::Label(float value) const {
    // Fitting the value first keeps the index into labels within its bounds.
    value = Normalise(value);
    switch (kind) {
        case SettingKind::Number: return fmt::format("{:.2f}", value);
        case SettingKind::Toggle: return value != 0.0f ? "On" : "Off";
        case SettingKind::Choice: return labels[static_cast<std::size_t>(value)];
    }
    return {};
}

std::span<const SettingInfo> SettingInfos() { return Table(); }

const SettingInfo* FindSetting(std::string_view key) {
    for (const SettingInfo& s : Table())
        if (key == s.key) return &s;
    return nullptr;
}

// Works by pointer difference, so the setting must be the table's own element, as SettingInfos and
// FindSetting hand out; a copy of a SettingInfo gives a meaningless index.
std::size_t Settings::IndexOf(const SettingInfo& setting) const {
    return static_cast<std::size_t>(&setting - Table().data());
}

void Settings::Load() {
    // Starts from the defaults, not from the current values, so on a second Load a key missing
    // from the file goes back to its default.
    PlayerSettings read;
    std::vector<JsonMember> kept;
    int version = kVersion;
    JsonValue document;
    std::string error;
    const FileRead result = files.ReadDocument(kFileName, document, error);
    if (result == FileRead::Failed) {
        log.Warning("settings: {}; using the defaults (the file is kept as {}.bad when settings are next saved)", error,
                    kFileName);
        setAside = true;
    } else if (result == FileRead::Read) {
        // Whatever is usable is used; the rest is named in one warning.
        std::vector<std::string> problems;
        for (const JsonMember& m : document.members) {
            if (m.first == "version") {
                if (!ToInteger(m.second, version) || version < 1) {
                    problems.push_back(fmt::format("line {}: version: not a whole number from 1", m.second.line));
                    // A 0 or a negative number has already been read into version by the time the
                    // range check refuses it.
                    version = kVersion;
                }
                continue;
            }
            const SettingInfo* setting = FindSetting(m.first);
            if (!setting) {
                kept.push_back(m);
                continue;
            }
            float value = 0.0f;
            std::string what;
            if (ReadValue(*setting, m.second, value, what)) setting->set(read, value);
            else problems.push_back(fmt::format("line {}: {}: not {}", m.second.line, m.first, what));
        }
        if (!problems.empty())
            log.Warning("settings: {}/{}: {}; using the defaults for these", files.Folders().data, kFileName,
                        fmt::join(problems, "; "));
    }
    stored = read;
    // Overridden settings keep the run's value, so flags may be applied before or after Load with
    // the same result.
    for (const SettingInfo& s : Table())
        if (!overridden[IndexOf(s)]) s.set(effective, s.get(stored));
    unknown = std::move(kept);
    fileVersion = std::max(version, kVersion);
    dirty = false;
    ++revision;
}

void Settings::Set(const SettingInfo& setting, float value) {
    value = setting.Normalise(value);
    const std::size_t i = IndexOf(setting);
    // The override test is needed on its own: with 1 stored and an override that is also 1,
    // setting 1 changes no value but must still end the override.
    if (setting.get(stored) == value && setting.get(effective) == value && !overridden[i]) return;
    setting.set(stored, value);
    setting.set(effective, value);
    overridden[i] = false;
    dirty = true;
    ++revision;
}

bool Settings::OverrideForRun(std::string_view key, float value) {
    const SettingInfo* setting = FindSetting(key);
    if (!setting) return false;
    // The stored copy and the dirty flag are left alone, so an override by itself causes no write.
    setting->set(effective, setting->Normalise(value));
    overridden[IndexOf(*setting)] = true;
    ++revision;
    return true;
}

bool Settings::Overridden(const SettingInfo& setting) const { return overridden[IndexOf(setting)]; }

std::string Settings::Document() const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["version"] = fileVersion;
    for (const SettingInfo& s : Table()) {
        const float v = s.get(stored);
        switch (s.kind) {
            // A float widened to double shows its error, 0.1f as 0.10000000149; rounding to
            // thousandths writes 0.1. Anything finer than a thousandth is lost on the way to the
            // file.
            case SettingKind::Number: doc[s.key] = std::round(static_cast<double>(v) * 1000.0) / 1000.0; break;
            case SettingKind::Toggle: doc[s.key] = v != 0.0f; break;
            // The index is in range because stored values come from the defaults, from ReadValue
            // or through Normalise.
            case SettingKind::Choice: doc[s.key] = s.choices[static_cast<std::size_t>(v)]; break;
        }
    }
    // These cannot replace a key written above, since Load keeps only keys that are neither the
    // version nor in the table.
    for (const JsonMember& m : unknown) doc[m.first] = ToNlohmann(m.second);
    return doc.dump(2) + "\n";
}

bool Settings::Save(std::string& error) {
    if (!dirty) return true;
    if (!files.HasDataFolder()) {
        dirty = false;  // nothing to keep it in; the run goes on with it
        return true;
    }
    if (setAside) {
        // The move must succeed before the write, or the unreadable file would be replaced. On
        // failure both flags stay set, so the next Save starts again from here.
        if (!files.SetAsideData(kFileName, error)) return false;
        // Cleared before the write, so that if the write fails a retry does not move a file aside
        // a second time.
        setAside = false;
    }
    if (files.WriteData(kFileName, Document(), error) == FileWrite::Failed) return false;
    dirty = false;
    return true;
}

}  // namespace engine
