#pragma once
// Files a script opens by number (the shell's @FILEOPEN and its family):
// real descriptors, numbered from kFirstScriptHandle up so that no
// redirection of the handles 0 to 9 ever lands on one, and close-on-exec so
// that no program the shell starts inherits one; the system closes them
// when the shell ends. The shell keeps the numbers it gave out and refuses
// every other number, so a script never reaches a descriptor of its own
// (the stores, the batch file, a pipe).

#include <cstdint>
#include <string>

namespace crvn::platform {

constexpr int kFirstScriptHandle = 10;

enum class ScriptFileMode {
  Read,    // read only
  Write,   // write only, created when missing (emptied when asked)
  Append,  // read and write, created when missing, positioned at the end
};

// Opens `path`. Opening never waits (a FIFO without a writer opens at once;
// one without a reader cannot be opened for writing), and a directory is
// refused (EISDIR). `textAppend` positions an appended text before a final
// Ctrl+Z. Returns the handle, or -1 with errno.
int OpenScriptFile(const std::string& path, ScriptFileMode mode, bool truncate, bool textAppend);

// What tells an open file from every other: a handle the shell gave out is
// still that file.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool IdentityOfHandle(int fd, FileIdentity& identity);

// True when reading the handle never waits (a regular file or a block
// device): the others are waited for with the pump running.
bool HandleNeverWaits(int fd);

// Moves the position of the handle: `origin` 0 from the start, 1 from the
// current position, 2 from the end. The new position, or -1 with errno.
int64_t SeekHandle(int fd, int64_t offset, int origin);

}  // namespace crvn::platform
