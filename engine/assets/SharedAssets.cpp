#include "engine/assets/SharedAssets.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include "engine/data/DataFile.h"

namespace engine {
namespace {

// A write this close before the read may share the stamp of a later one: file systems keep times
// to a clock tick (a few milliseconds on Linux, two seconds on FAT).
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether the file is still what `stamp` recorded; an unsettled stamp costs a read and a hash.
bool StillHolds(FileStamp& stamp, std::size_t& reads) {
    FileStamp now;
    if (!FileStamp::Stat(stamp.path, now) || !stamp.SameFile(now)) return false;
    if (stamp.settled) return true;
    std::string bytes, error;
    ++reads;
    if (!ReadDataFile(stamp.path, bytes, error) || ContentHash(bytes) != stamp.hash) return false;
    FileStamp after;
    if (FileStamp::Stat(stamp.path, after) && stamp.SameFile(after)) stamp.settled = FileStamp::Of(now, bytes).settled;
    return true;
}

}  // namespace

// Eight bytes a step in four lanes: every file a load reads is hashed for its stamp, and a baked
// family is megabytes, where a hash of one byte a step would cost a first load milliseconds.
std::uint64_t ContentHash(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t lanes[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull,
                              0xc2b2ae3d27d4eb4full};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32)
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * kPrime;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    std::uint64_t h = bytes.size();
    for (const std::uint64_t lane : lanes) h = (h ^ lane) * kPrime;
    for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * kPrime;
    return h ^ (h >> 32);
}

bool FileStamp::Stat(const std::string& path, FileStamp& stamp) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return false;
    stamp.path = path;
    stamp.device = static_cast<std::uint64_t>(s.st_dev);
    stamp.inode = static_cast<std::uint64_t>(s.st_ino);
    stamp.size = static_cast<std::uint64_t>(s.st_size);
    stamp.modified = Nanoseconds(s.st_mtim);
    stamp.changed = Nanoseconds(s.st_ctim);
    return true;
}

FileStamp FileStamp::Of(const FileStamp& before, const std::string& bytes) {
    FileStamp stamp = before;
    stamp.hash = ContentHash(bytes);
    FileStamp after;
    const bool unchanged = Stat(before.path, after) && before.SameFile(after) && after.size == bytes.size();
    stamp.settled = unchanged && Now() - after.modified > kSettleNanoseconds;
    return stamp;
}

bool FileStamp::SameFile(const FileStamp& other) const {
    return path == other.path && device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed;
}

const std::shared_ptr<SharedAssets>& SharedAssets::Process() {
    static const auto store = std::make_shared<SharedAssets>();
    return store;
}

std::shared_ptr<const void> SharedAssets::Find(const std::string& key, std::size_t maxBytes, std::size_t& reads) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    for (const FileStamp& file : it->second.files)
        if (file.size > maxBytes) return nullptr;
    for (FileStamp& file : it->second.files)
        if (!StillHolds(file, reads)) {
            entries.erase(it);
            return nullptr;
        }
    return it->second.asset;
}

void SharedAssets::Put(const std::string& key, Entry entry) {
    const std::lock_guard<std::mutex> lock(mutex);
    entries[key] = std::move(entry);
}

std::size_t SharedAssets::Size() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

bool SharedAssets::Contains(const std::string& key) const {
    const std::lock_guard<std::mutex> lock(mutex);
    return entries.count(key) != 0;
}

}  // namespace engine
