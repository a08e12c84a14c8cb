#include "engine/data/AtomicFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace engine {
namespace {

std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string Failure(const std::string& path, int err) {
    return fmt::format("cannot write '{}': {}", path, std::strerror(err));
}

// A new file beside `path` that nothing else has: O_EXCL on a name of this process's own, so a
// temporary left by an earlier run that died is never reused.
int OpenTemporary(const std::string& path, mode_t mode, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = fmt::format("{}.tmp-{}-{}", path, static_cast<long>(::getpid()), counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename itself is on the disk only once the folder is; a failure here loses nothing.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether `path` may be written; `replaced` receives the permissions of the file it replaces.
bool Target(const std::string& path, std::optional<mode_t>& replaced, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;  // not there yet (a missing folder shows on open)
    if (S_ISDIR(info.st_mode)) {
        error = Failure(path, EISDIR);
        return false;
    }
    replaced = info.st_mode & 07777;
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    std::optional<mode_t> replaced;
    if (!Target(path, replaced, error)) return false;
    std::string temporary;
    const int fd = OpenTemporary(path, 0666, temporary);  // less the umask, as for any new file
    if (fd < 0) {
        error = Failure(path, errno);
        return false;
    }
    // A replaced file keeps its permissions, whatever the umask took off the temporary.
    bool ok = (!replaced || ::fchmod(fd, *replaced) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = Failure(path, err);
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

bool CanWriteFileAtomically(const std::string& path, std::string& error) {
    std::optional<mode_t> replaced;
    if (!Target(path, replaced, error)) return false;
    std::string temporary;
    const int fd = OpenTemporary(path, 0600, temporary);
    if (fd < 0) {
        error = Failure(path, errno);
        return false;
    }
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace engine
