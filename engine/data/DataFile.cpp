#include "engine/data/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

std::string TooLarge(const std::string& name, std::size_t maxBytes) {
    return fmt::format("{}: more than the {} bytes a data file may hold", name, maxBytes);
}

// Reads to the end; false once more than `maxBytes` arrive or a read fails.
// Reads into the string itself, from a first size of `expected` (a regular file's, so most reads
// take one call and one copy; a baked family is megabytes), growing it for a stream or a file that
// grew meanwhile.
bool ReadAll(int fd, const std::string& name, std::string& text, std::string& error, std::size_t maxBytes,
             std::size_t expected = 0) {
    // One byte past the limit, so reading it finds the file too large.
    const std::size_t cap = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string read(std::min(expected + 1, cap), '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == read.size()) {
            if (size >= cap) break;
            read.resize(std::min(std::max<std::size_t>(size * 2, 64 * 1024), cap));
        }
        const ssize_t n = ::read(fd, read.data() + size, read.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = fmt::format("{}: cannot read: {}", name, std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (size > maxBytes) {
        error = TooLarge(name, maxBytes);
        return false;
    }
    read.resize(size);
    text = std::move(read);
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

}  // namespace

bool ReadDataFile(const std::string& path, std::string& text, std::string& error, std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) {
        error = fmt::format("{}: cannot read: {}", path, std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = fmt::format("{}: cannot read: {}", path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = fmt::format("{}: not a regular file", path);
        return false;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        error = TooLarge(path, maxBytes);
        return false;
    }
    // The limit holds while reading too, should the file grow meanwhile.
    return ReadAll(file.fd, path, text, error, maxBytes, static_cast<std::size_t>(status.st_size));
}

bool ReadDataStream(int fd, const std::string& name, std::string& text, std::string& error, std::size_t maxBytes) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        error = TooLarge(name, maxBytes);
        return false;
    }
    return ReadAll(fd, name, text, error, maxBytes);
}

}  // namespace engine
