#pragma once
// Whole-file writes that never leave a file half-written: every file the game writes (input
// recordings, screenshots) goes through here.
//
// The bytes go to a new temporary file beside the target (same folder, so the rename stays on
// one file system), are flushed to the disk, and the temporary is then renamed over the target.
// A reader sees the old file or the new one, never a part; a write that fails, or a process
// that dies before the rename, leaves the target as it was.
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` as the whole of `path`. A file replaced keeps its permissions; a new one gets
// the usual ones. On failure returns false with `error` naming the path and the cause, and
// removes the temporary.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Whether a write to `path` could succeed now: its folder exists and takes a new file, and the
// path is not a folder. Leaves the target untouched, so a run can check before it starts.
bool CanWriteFileAtomically(const std::string& path, std::string& error);

}  // namespace engine
