#include "client/FontLookup.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace client {
namespace {

constexpr const char* kFileInDataFolder = "fonts/truetype/dejavu/DejaVuSans.ttf";

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Fontconfig's best match for the family, when it is a TrueType file (what ImGui reads); a
// private configuration, so nothing global is left behind. The page has no fontconfig: the web
// build packs the file where the data folders lead.
std::string Matched() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    constexpr const char* kFamily = "DejaVu Sans";
    std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return {};
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcNameParse(reinterpret_cast<const FcChar8*>(kFamily)),
                                                             FcPatternDestroy);
    if (!pattern) return {};
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> match(FcFontMatch(config.get(), pattern.get(), &result),
                                                           FcPatternDestroy);
    if (!match || result != FcResultMatch) return {};
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(match.get(), FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
        return {};
    return reinterpret_cast<const char*>(file);
#endif
}

}  // namespace

std::string FindInterfaceFont(std::string& looked) {
    if (std::string file = Matched(); IsFile(file)) return file;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    looked = "fontconfig";
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;  // XDG_DATA_DIRS entries count only when absolute
        const std::string file = folder + "/" + kFileInDataFolder;
        if (IsFile(file)) return file;
        looked += ", " + file;
    }
    return {};
}

}  // namespace client
