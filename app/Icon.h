#pragma once
// The game's icon, drawn here from shapes at any size (no image files): a crimson tile, the horde
// in silhouette, and a sight on the one in front. `horde-icon` writes it for the desktop's icon
// theme (at the sizes app/CMakeLists.txt lists) and for the web build's page icons.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline constexpr int kIconMinSize = 16;  // below that the sight is a smudge
inline constexpr int kIconMaxSize = 1024;

// size x size pixels, RGBA with straight alpha, rows top to bottom; transparent round the tile.
std::vector<std::uint8_t> DrawIcon(int size);

// Writes the icon as a PNG through the atomic write (a failed write leaves `path` as it was).
bool WriteIconPng(int size, const std::string& path, std::string& error);

}  // namespace app
