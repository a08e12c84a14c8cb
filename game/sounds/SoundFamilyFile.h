#pragma once
// A synthesized sound family on disk, as the build bakes it (BAKED/sounds/FAMILY.sounds, through
// horde-navbake): each clip's name, rate, channels and samples exactly as synthesis made them, in
// engine/assets/BakedFile's envelope under this build's key.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/BakedFile.h"
#include "game/sounds/SoundBank.h"

namespace game::sounds {

inline constexpr std::string_view kSoundFileKind = "SNDS";
inline constexpr const char* kSoundFileExtension = ".sounds";

std::string WriteSoundFamily(const Family& family, std::uint64_t key);
// The clips of a body inside the envelope; false, with the reason, for any count, rate or sample
// that does not make a clip.
bool ReadSoundFamilyBody(std::string_view body, Family& family, std::string& problem);

}  // namespace game::sounds
