#pragma once
// Where the assets folder is, found at run time so the game can be moved, installed, or pointed
// at a changed copy of its data. Looked for in this order:
//
//   1. the folder the player names (`horde --assets DIR`): when given, the only one tried;
//   2. ROOT/share/horde, where ROOT is the install root: by default the executable's folder's
//      parent (bin/horde beside share/horde), the web build's packaged file system there;
//   3. in a build folder, the source tree's assets/, at the path that the file
//      kSourceAssetsMarker beside the executable holds (relative to the executable's folder,
//      written by CMake when it configures; never installed).
#include <optional>
#include <string>

namespace engine {

struct AssetSearch {
    std::optional<std::string> given;  // named by the player: outside input, checked, never guessed past
    std::string root;                  // install root holding share/horde; empty: the executable's folder's parent
    std::string executable;            // path of the running executable (see RunningExecutable); may be empty
};

// The file in a build folder, beside the executable, that leads to the source tree's assets.
inline constexpr const char* kSourceAssetsMarker = "horde-source-assets";

// The file in a build folder, beside the executable, that leads to what the build baked from the
// source tree's assets (the navigation meshes: WorldOptions::bakedRoot).
inline constexpr const char* kBakedAssetsMarker = "horde-baked-assets";

// Whether `folder` has an assets folder's layout: a folder holding the folders scenes/ and
// templates/. Otherwise false, with `error` saying what is wrong with it.
bool IsAssetsFolder(const std::string& folder, std::string& error);

// The assets folder as an absolute path, or empty with `error` naming the folder at fault or
// every place looked in.
std::string LocateAssets(const AssetSearch& search, std::string& error);

// Where the baked files of the assets LocateAssets finds are: in a build folder that found the
// source tree's assets, the build's folder that kBakedAssetsMarker leads to; otherwise empty, for
// the assets folder itself (an install bakes into share/horde; a folder the player names holds its
// own, or none).
std::string LocateBaked(const AssetSearch& search);

// The running executable's own path (/proc/self/exe, symbolic links resolved); empty where the
// system cannot tell.
std::string RunningExecutable();

}  // namespace engine
