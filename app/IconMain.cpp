// horde-icon SIZE FILE: writes the game's icon as a SIZE x SIZE PNG. The build runs it for the
// desktop's icon theme (share/icons/hicolor/NxN/apps/horde.png); the web build for its page icons.
#include <fmt/format.h>

#include <charconv>
#include <string>

#include "app/Icon.h"

int main(int argc, char** argv) {
    const auto usage = [] {
        fmt::print(stderr, "usage: horde-icon SIZE FILE  (SIZE in pixels, {} to {}; FILE a .png)\n", app::kIconMinSize,
                   app::kIconMaxSize);
        return 2;
    };
    if (argc != 3) return usage();
    const std::string text = argv[1];
    int size = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || fault != std::errc() || end != text.data() + text.size() || size < app::kIconMinSize ||
        size > app::kIconMaxSize) {
        fmt::print(stderr, "horde-icon: SIZE: '{}' is not a whole number from {} to {}\n", text, app::kIconMinSize,
                   app::kIconMaxSize);
        return 2;
    }
    std::string error;
    if (!app::WriteIconPng(size, argv[2], error)) {
        fmt::print(stderr, "horde-icon: {}\n", error);
        return 1;
    }
    return 0;
}
