#pragma once
// The player's own files: settings and progress in the data folder, things that can be rebuilt
// (the mesh cache) in the cache folder. Every write goes through the atomic write; files are
// named by plain names ("settings.json"), never by paths, so nothing reaches outside the folders.
//
// Folders (ResolvePlayerFolders): the override when given (`--data-dir DIR`, else the variable
// HORDE_DATA_DIR): data in DIR, cache in DIR/cache; otherwise $XDG_DATA_HOME/horde (or
// ~/.local/share/horde) and $XDG_CACHE_HOME/horde (or ~/.cache/horde). Only a window run the
// player starts uses the XDG folders; headless runs, tests and the bot get the override or none
// (OverrideFolders). With no folder, reads find nothing and writes keep nothing.
//
// The web build keeps the same service on the browser's storage: its override folder is a
// mount backed by IndexedDB, and the after-write hook flushes that mount.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/data/PlayerFolders.h"

// JsonValue: engine/data/Json.h

namespace engine {

struct JsonValue;

// Reads one environment variable; null when unset. A parameter, so tests give their own.
using EnvironmentLookup = std::function<const char*(const char*)>;
const char* ProcessEnvironment(const char* name);

// Data in `dir`, cache in `dir`/cache (made absolute against the working folder).
PlayerFolders FoldersAt(const std::string& dir);
// The override alone: `flagDir` when not empty, else HORDE_DATA_DIR when set and not empty;
// otherwise none.
PlayerFolders OverrideFolders(const std::string& flagDir, const EnvironmentLookup& env = ProcessEnvironment);
// The override, else the XDG folders (a relative XDG_*_HOME is ignored, as the XDG rules say;
// without HOME either, that folder is none).
PlayerFolders ResolvePlayerFolders(const std::string& flagDir, const EnvironmentLookup& env = ProcessEnvironment);

enum class FileRead {
    Read,     // the bytes are in `bytes`
    Missing,  // no folder, or no such file: the caller's defaults hold
    Failed,   // there but unusable (`error` says why): the caller warns and uses its defaults
};

enum class FileWrite {
    Written,
    NotKept,  // no folder: nothing is written, which is no fault
    Failed,   // `error` says why; the file is as it was
};

// A plain file name: letters, digits, '.', '-' and '_', not starting with '.', at most 64.
bool IsPlayerFileName(std::string_view name);

class PlayerFiles {
public:
    static constexpr std::size_t kMaxDataFileBytes = 1024 * 1024;  // far above a settings file

    explicit PlayerFiles(PlayerFolders folders = {}) : folders(std::move(folders)) {}

    const PlayerFolders& Folders() const { return folders; }
    bool HasDataFolder() const { return !folders.data.empty(); }
    bool HasCacheFolder() const { return !folders.cache.empty(); }

    // A file of the data folder, read whole (a regular file within the size limit).
    FileRead ReadData(std::string_view name, std::string& bytes, std::string& error) const;
    // Writes it whole, atomically, making the folder (owner only) when it is not there yet.
    FileWrite WriteData(std::string_view name, std::string_view bytes, std::string& error);
    // Moves a data file aside as NAME.bad (replacing an older one), so a file that could not be
    // read is kept for the player rather than replaced. Missing is no fault.
    bool SetAsideData(std::string_view name, std::string& error);

    FileRead ReadCache(std::string_view name, std::string& bytes, std::string& error,
                       std::size_t maxBytes = kMaxDataFileBytes) const;
    FileWrite WriteCache(std::string_view name, std::string_view bytes, std::string& error);
    // Where a cache file lives, for a cache that reads its own files; empty with no cache folder.
    std::string CachePath(std::string_view name) const;

    // A JSON document of the data folder: Read gives its top-level object in `out`; a file that
    // is not readable, not JSON or not an object is Failed, with `error` naming the file and line.
    FileRead ReadDocument(std::string_view name, JsonValue& out, std::string& error) const;

    // Runs after every successful write (the web build persists its storage here).
    void SetAfterWrite(std::function<void()> hook) { afterWrite = std::move(hook); }

private:
    FileRead Read(const std::string& folder, std::string_view name, std::string& bytes, std::string& error,
                  std::size_t maxBytes) const;
    FileWrite Write(const std::string& folder, std::string_view name, std::string_view bytes, std::string& error);

    PlayerFolders folders;
    std::function<void()> afterWrite;
};

}  // namespace engine
