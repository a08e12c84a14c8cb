#pragma once
// Reading a data file whole (scene, template, controller, clip, sound, mesh, input script): only a
// regular file, and only up to a size limit checked before reading, so a FIFO with no writer or a
// device such as /dev/zero is refused at once instead of hanging or filling memory.
#include <cstddef>
#include <string>

namespace engine {

// The largest data file read: far above any real scene or sound, far below what would strain memory.
constexpr std::size_t kMaxDataFileBytes = std::size_t{64} * 1024 * 1024;

// Reads `path` into `text`. False, with an error naming the file, when it is missing, is not a
// regular file, holds more than `maxBytes`, or cannot be read.
bool ReadDataFile(const std::string& path, std::string& text, std::string& error,
                  std::size_t maxBytes = kMaxDataFileBytes);

// Reads an open descriptor (standard input: a pipe, a terminal or a file) to its end, refusing it
// once it holds more than `maxBytes`; `name` is what errors call it.
bool ReadDataStream(int fd, const std::string& name, std::string& text, std::string& error,
                    std::size_t maxBytes = kMaxDataFileBytes);

}  // namespace engine
