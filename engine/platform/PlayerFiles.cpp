/*
 * Chooses the player's data and cache folders, and reads, writes and sets aside files in them. The
 * folders are settled first, from the flag, then the environment; an empty folder string means
 * there is none. A file call then checks the plain name, next the folder, and only after that
 * touches the disk. Writes make the folder, replace the file atomically and run the after-write
 * hook. ReadDocument adds JSON parsing on top of ReadData.
 */
#include "engine/platform/PlayerFiles.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/data/AtomicFile.h"
#include "engine/data/DataFile.h"
#include "engine/data/Json.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& dir) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(fs::path(dir), ignored);
    // A failed fs::absolute gives an empty path, and then `dir` is used as it came. Normalising
    // works on the text alone: "/a/b/../c" becomes "/a/c" without a look at the disk.
    return (absolute.empty() ? fs::path(dir) : absolute).lexically_normal().string();
}

// An XDG base folder with our folder below it: the variable when it holds an absolute path,
// else HOME and the standard place, else none.
std::string XdgFolder(const EnvironmentLookup& env, const char* variable, const char* fallback) {
    const char* base = env(variable);
    if (base && base[0] == '/') return (fs::path(base) / "horde").lexically_normal().string();
    const char* home = env("HOME");
    // With HOME=/home/me and the fallback ".cache" this gives /home/me/.cache/horde.
    if (home && home[0] == '/') return (fs::path(home) / fallback / "horde").lexically_normal().string();
    return {};
}

// Makes `folder` and the folders above it that are missing, each for the owner only (the XDG
// rule for folders an application makes).
bool MakeFolders(const std::string& folder, std::string& error) {
    std::error_code status;
    if (fs::is_directory(folder, status)) return true;
    fs::path made;
    // For "/a/b" the parts are "/", "a" and "b", so `made` grows through "/", "/a" and "/a/b", and
    // each parent is there before its child.
    for (const fs::path& part : fs::path(folder)) {
        made /= part;
        // A folder already there is passed over: node's file system (the web build's tests) says
        // "no such file" rather than "exists" to a mkdir of '/'.
        if (fs::is_directory(made, status)) continue;
        // EEXIST is let through because another process may have made the folder since the test
        // above.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = fmt::format("cannot make the folder '{}': {}", made.string(), std::strerror(errno));
            return false;
        }
    }
    // EEXIST also comes back when a plain file has the folder's name, which is caught here.
    if (!fs::is_directory(folder, status)) {
        error = fmt::format("'{}' is not a folder", folder);
        return false;
    }
    return true;
}

}  // namespace

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

PlayerFolders FoldersAt(const std::string& dir) {
    const std::string data = Absolute(dir);
    return {data, (fs::path(data) / "cache").string()};
}

PlayerFolders OverrideFolders(const std::string& flagDir, const EnvironmentLookup& env) {
    if (!flagDir.empty()) return FoldersAt(flagDir);
    const char* variable = env("HORDE_DATA_DIR");
    if (variable && *variable) return FoldersAt(variable);
    return {};
}

PlayerFolders ResolvePlayerFolders(const std::string& flagDir, const EnvironmentLookup& env) {
    PlayerFolders folders = OverrideFolders(flagDir, env);
    // FoldersAt fills both folders, so testing `data` is enough to know that an override was
    // given.
    if (!folders.data.empty()) return folders;
    // Each folder is worked out by itself, so one may come from its XDG variable and the other
    // from HOME.
    return {XdgFolder(env, "XDG_DATA_HOME", ".local/share"), XdgFolder(env, "XDG_CACHE_HOME", ".cache")};
}

bool IsPlayerFileName(std::string_view name) {
    // Refusing a leading '.' rules out "." and ".." as well as hidden files; '/' fails the
    // character test below.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

FileRead PlayerFiles::Read(const std::string& folder, std::string_view name, std::string& bytes, std::string& error,
                           std::size_t maxBytes) const {
    if (!IsPlayerFileName(name)) {
        error = fmt::format("'{}' is not a plain file name", name);
        return FileRead::Failed;
    }
    // Comes after the name check, so a bad name is Failed even when there is no folder.
    if (folder.empty()) return FileRead::Missing;
    const std::string path = (fs::path(folder) / name).string();
    struct stat info {};
    // lstat does not follow links, so a link to nothing counts as there and is not reported as
    // Missing. Errors other than ENOENT go on to ReadDataFile.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return FileRead::Missing;
    return ReadDataFile(path, bytes, error, maxBytes) ? FileRead::Read : FileRead::Failed;
}

FileWrite PlayerFiles::Write(const std::string& folder, std::string_view name, std::string_view bytes,
                             std::string& error) {
    if (!IsPlayerFileName(name)) {
        error = fmt::format("'{}' is not a plain file name", name);
        return FileWrite::Failed;
    }
    if (folder.empty()) return FileWrite::NotKept;
    if (!MakeFolders(folder, error)) return FileWrite::Failed;
    if (!WriteFileAtomically((fs::path(folder) / name).string(), bytes, error)) return FileWrite::Failed;
    // Reached only once the new file is in place; an unset hook is skipped.
    if (afterWrite) afterWrite();
    return FileWrite::Written;
}

FileRead PlayerFiles::ReadData(std::string_view name, std::string& bytes, std::string& error) const {
    return Read(folders.data, name, bytes, error, kMaxDataFileBytes);
}

FileWrite PlayerFiles::WriteData(std::string_view name, std::string_view bytes, std::string& error) {
    return Write(folders.data, name, bytes, error);
}

bool PlayerFiles::SetAsideData(std::string_view name, std::string& error) {
    if (!IsPlayerFileName(name)) {
        error = fmt::format("'{}' is not a plain file name", name);
        return false;
    }
    if (folders.data.empty()) return true;
    const fs::path path = fs::path(folders.data) / name;
    const fs::path aside = fs::path(folders.data) / (std::string(name) + ".bad");
    // rename replaces an older settings.json.bad in one step. ENOENT means there was nothing to
    // move, which counts as done.
    if (::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
        error = fmt::format("cannot move '{}' aside: {}", path.string(), std::strerror(errno));
        return false;
    }
    return true;
}

FileRead PlayerFiles::ReadCache(std::string_view name, std::string& bytes, std::string& error,
                                std::size_t maxBytes) const {
    return Read(folders.cache, name, bytes, error, maxBytes);
}

FileWrite PlayerFiles::WriteCache(std::string_view name, std::string_view bytes, std::string& error) {
    return Write(folders.cache, name, bytes, error);
}

std::string PlayerFiles::CachePath(std::string_view name) const {
    // A name that is not plain gives an empty path too. Whether the file exists is not checked.
    if (folders.cache.empty() || !IsPlayerFileName(name)) return {};
    return (fs::path(folders.cache) / name).string();
}

FileRead PlayerFiles::ReadDocument(std::string_view name, JsonValue& out, std::string& error) const {
    std::string text;
    const FileRead read = ReadData(name, text, error);
    // Missing and Failed pass through unchanged, with `out` untouched; it is assigned only after
    // the document has parsed and proved to be an object.
    if (read != FileRead::Read) return read;
    const std::string path = (fs::path(folders.data) / name).string();
    JsonParseResult parsed = ParseJson(text);
    if (!parsed.ok) {
        error = fmt::format("{}:{}: {}", path, parsed.errorLine, parsed.error);
        return FileRead::Failed;
    }
    if (!parsed.value.IsObject()) {
        error = fmt::format("{}:{}: the file holds {}, not an object", path, parsed.value.line,
                            ToString(parsed.value.kind));
        return FileRead::Failed;
    }
    out = std::move(parsed.value);
    return FileRead::Read;
}

}  // namespace engine
