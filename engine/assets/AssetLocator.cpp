/*
 * Decides which folder holds the game's data and, for a build folder, which one holds the baked
 * files. LocateAssets tries the given folder, the install layout and the marker file in turn, and
 * a candidate that is present but faulty ends the search with an error. LocateBaked follows the
 * same precedence without reporting errors, so a change to the order in one has to be made in the
 * other. File system queries take an error_code, so a failed query leads to an empty result or a
 * fallback, not an exception.
 */
#include "engine/assets/AssetLocator.h"

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMarkerLimit = 4096;  // one path; anything longer is not ours

// Canonical resolves symbolic links but needs the folder to exist; if it fails, the path is only
// made absolute.
std::string Absolute(const fs::path& folder) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    return (ec ? fs::absolute(folder, ec) : resolved).string();
}

// The folder a build folder's marker leads to (empty, with `error` set, for a marker that
// holds no path), or nothing when there is no marker.
std::optional<fs::path> MarkedSourceAssets(const fs::path& marker, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(marker, ec)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(marker, ec);
    // The size is checked before reading, which bounds how much getline can take in.
    if (ec || size > kMarkerLimit) {
        error = ec ? fmt::format("it cannot be read ({})", ec.message())
                   : fmt::format("it is larger than {} bytes", kMarkerLimit);
        return fs::path();
    }
    std::ifstream in(marker, std::ios::binary);
    // Only the first line counts, cut of trailing spaces and carriage returns: "../assets\r\n"
    // gives "../assets".
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) {
        error = "it is empty";
        return fs::path();
    }
    // A relative line is taken from the marker's folder; an absolute one replaces it, as the path
    // operator / does.
    return marker.parent_path() / line;
}

}  // namespace

bool IsAssetsFolder(const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "an empty path names no folder";
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        error = fmt::format("'{}' does not exist", folder);
        return false;
    }
    if (!fs::is_directory(status)) {
        error = fmt::format("'{}' is not a folder", folder);
        return false;
    }
    // Both folders are required, and the error names the first one missing.
    for (const char* part : {"scenes", "templates"}) {
        if (!fs::is_directory(fs::path(folder) / part, ec)) {
            error = fmt::format("'{}' is not an assets folder: it has no {}/ folder", folder, part);
            return false;
        }
    }
    return true;
}

std::string LocateAssets(const AssetSearch& search, std::string& error) {
    // Tests whether a folder was given, not whether it is non-empty: an empty string is refused by
    // IsAssetsFolder and does not fall through to the other places.
    if (search.given) {
        if (!IsAssetsFolder(*search.given, error)) return {};
        return Absolute(*search.given);
    }

    const fs::path executableFolder = fs::path(search.executable).parent_path();
    std::string looked;
    if (!search.root.empty() || !search.executable.empty()) {
        const fs::path root = search.root.empty() ? executableFolder / ".." : fs::path(search.root);
        // For the executable /opt/g/bin/horde with no root set, this is /opt/g/bin/../share/horde,
        // normalized to /opt/g/share/horde. The ".." is removed from the text alone, without
        // following links.
        const fs::path installed = (root / "share" / "horde").lexically_normal();
        std::error_code ec;
        if (fs::exists(installed, ec)) {
            // There but broken: say so rather than quietly play some other copy.
            if (!IsAssetsFolder(installed.string(), error)) return {};
            return Absolute(installed);
        }
        looked = installed.string();
    }
    if (!search.executable.empty()) {
        const fs::path marker = executableFolder / kSourceAssetsMarker;
        std::string markerError;
        // Once a marker file exists the answer is final. `markerError` carries either the marker's
        // own fault or, if it held a path, what IsAssetsFolder found wrong there.
        if (const std::optional<fs::path> source = MarkedSourceAssets(marker, markerError)) {
            if (markerError.empty() && IsAssetsFolder(source->string(), markerError)) return Absolute(*source);
            error = fmt::format("the build folder's '{}' leads to no assets: {}", marker.string(), markerError);
            return {};
        }
    }
    error = looked.empty() ? "no assets folder found: the executable's own path is unknown"
                           : fmt::format("no assets folder found: there is none at '{}'", looked);
    return {};
}

std::string LocateBaked(const AssetSearch& search) {
    // This return and the one for an existing share/horde cover the cases where LocateAssets never
    // reaches the source marker.
    if (search.given || search.executable.empty()) return {};
    const fs::path executableFolder = fs::path(search.executable).parent_path();
    const fs::path root = search.root.empty() ? executableFolder / ".." : fs::path(search.root);
    std::error_code ec;
    if (fs::exists((root / "share" / "horde").lexically_normal(), ec)) return {};
    std::string markerError;
    const std::optional<fs::path> baked = MarkedSourceAssets(executableFolder / kBakedAssetsMarker, markerError);
    // The baked folder is not tested for existence here; ReadBakedFamily treats a missing family
    // folder as no bake.
    return baked && markerError.empty() ? Absolute(*baked) : std::string();
}

std::string RunningExecutable() {
#ifdef __EMSCRIPTEN__
    // The page's file system is laid out as an install: the game in /bin, its data in /share/horde.
    return "/bin/horde";
#endif
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // An empty path turns off the marker lookup, and the install lookup too unless a root is set.
    return ec ? std::string() : self.string();
}

}  // namespace engine
