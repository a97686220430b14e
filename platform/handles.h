#pragma once
// Standard-handle juggling for redirection: opening targets, saving,
// replacing and restoring numbered handles.

#include <string>

namespace crvn::platform {

enum class TargetMode {
  Read,            // read only
  Truncate,        // write, created when missing, emptied
  TruncateNew,     // write, must not exist yet
  Append,          // read-write, created when missing
  AppendExisting,  // read-write, must exist
};

// Opens a redirection target (close-on-exec); -1 with errno on failure.
int OpenTarget(const std::string& path, TargetMode mode);
// True when `path` names a character device.
bool IsCharacterDevice(const std::string& path);
// A close-on-exec duplicate of `fd` numbered above the ten standard handles;
// -1 with errno on failure (EBADF: `fd` is not open).
int SaveHandle(int fd);
// Makes `to` refer to what `from` refers to; false with errno on failure.
bool ReplaceHandle(int from, int to);
// Positions at the end of a file for appending: one byte earlier when the
// last byte is Ctrl+Z, so that appended text replaces it.
void SeekForAppend(int fd);
// Empties the file open on fd and positions at its start (a device or pipe
// is left as it is). false with errno on failure.
bool TruncateHandle(int fd);

}  // namespace crvn::platform

namespace crvn::platform {
// A new private file (mode 0600, created exclusively, close-on-exec) in
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, its name starting with
// `prefix`; it is removed again at once, so only the returned read-write
// handle reaches it. -1 with errno on failure.
int CreateAnonymousFile(const std::string& prefix);
// The whole content of the file open on fd, read from its start without
// moving the handle's position. false with errno on a read error.
bool ReadWholeFile(int fd, std::string& content);
// Positions the handle at the start of its file.
bool Rewind(int fd);
}  // namespace crvn::platform
