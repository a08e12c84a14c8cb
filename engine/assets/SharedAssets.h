#pragma once
// Immutable assets shared by every World in the process (parsed scenes and templates, clips,
// controllers, sounds, meshes), so a second load, a restart or a fresh World reads and parses
// nothing it already has. Each World still builds its own objects from them.
//
// An entry made from files keeps a stamp of each and is dropped once one changes: a different
// path never matches, and a file is trusted by its stamp (device, inode, size, modification and
// change times) only once it was written well before it was read; until then its contents are
// read again and compared by hash, since a same-size rewrite inside one clock tick of the file
// system leaves the stamp as it was. An entry made in code (synthesized sounds) has no files.
//
// Entries arrive only through AssetDatabase::Share, which holds them until the load that made
// them is accepted, so a refused load leaves nothing here. Worlds may live on different threads:
// every call takes the store's lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct FileStamp {
    std::string path;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
    std::uint64_t hash = 0;                  // of the bytes read
    bool settled = false;                    // written long enough before the read to trust the stamp alone

    // The file's stat (no hash, not settled); false when it cannot be stat'ed.
    static bool Stat(const std::string& path, FileStamp& stamp);
    // The stamp of a file read into `bytes`, from its stat `before` the read: unsettled when the
    // file changed during the read or was written too recently.
    static FileStamp Of(const FileStamp& before, const std::string& bytes);
    bool SameFile(const FileStamp& other) const;
};

// A fast hash of bytes: the check of a file whose stamp is not yet trusted, and the checksum of a
// baked file.
std::uint64_t ContentHash(std::string_view bytes);

class SharedAssets {
public:
    struct Entry {
        std::shared_ptr<const void> asset;
        std::vector<FileStamp> files;  // what it was made from; none for an asset made in code
    };

    // The store every World uses unless its options name another (tests give their own).
    static const std::shared_ptr<SharedAssets>& Process();

    // The asset under `key` if every file it came from is unchanged, else null (and a stale entry
    // is dropped). A file over `maxBytes` (the asking World's limit) is a miss, so that World reads
    // and refuses it itself. `reads` grows by the files read again to check unsettled stamps.
    std::shared_ptr<const void> Find(const std::string& key, std::size_t maxBytes, std::size_t& reads);
    void Put(const std::string& key, Entry entry);

    std::size_t Size() const;
    bool Contains(const std::string& key) const;

private:
    mutable std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};

}  // namespace engine
