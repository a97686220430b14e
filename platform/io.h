#pragma once
// Handles: reading, writing and telling what a handle is. The shell's print
// routines and ReadLine reach file descriptors only through here.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace crvn::platform {

enum class HandleKind { Closed, Terminal, CharDevice, Pipe, File, Directory, Other };

HandleKind KindOf(int fd);
bool IsTerminal(int fd);
void CloseHandle(int fd);

// Writes all bytes, retrying on short writes and EINTR. Returns false on error
// (errno set).
bool WriteAll(int fd, std::string_view data);
// One read(2); returns the count, 0 at end, -1 on error with errno set
// (EINTR included, so that a break can be noticed).
ssize_t ReadSome(int fd, void* buffer, size_t size);
// Waits until `fd` has input (or its end, or an error) or the break signal
// arrives. True when `fd` is ready; false when a break is pending.
bool WaitReadable(int fd);
// One pread(2) at `offset`, retried on EINTR; the count, 0 at the end, -1 on
// error.
ssize_t ReadAt(int fd, void* buffer, size_t size, int64_t offset);
// What tells one version of a file from another: a batch file read from disk
// is read afresh only when it changed.
struct FileVersion {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileVersion&) const = default;
};
// false when fd (or the file named `path`) cannot be looked at.
bool VersionOf(int fd, FileVersion& version);
bool VersionOfPath(const std::string& path, FileVersion& version);
// Moves a file's position relative to the current one; false when the handle
// cannot seek.
bool SeekBack(int fd, off_t bytes);

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};
// The size of the terminal on fd, or zeros when fd is not a terminal.
TerminalSize TerminalSizeOf(int fd);
// True when the terminal itself echoes control characters as ^X (so the shell
// need not print "^C" after a Ctrl+C).
bool TerminalEchoesControl(int fd);
// Throws away what was typed at the terminal on fd and not read yet.
void DiscardTerminalInput(int fd);

}  // namespace crvn::platform

namespace crvn::platform {
// Reading keys from a terminal: platform/terminal.h.

enum class WaitResult { Ready, TimedOut, Break };
// Waits at most `milliseconds` (negative: without limit) until fd has input
// (or its end, or an error), or the break signal arrives. fd -1 waits for the
// time or the break only.
WaitResult WaitReadableFor(int fd, int milliseconds);
}  // namespace crvn::platform

namespace crvn::platform {
// Opens a file for reading (close-on-exec); -1 with errno on failure.
int OpenForReading(const std::string& path);
}  // namespace crvn::platform
