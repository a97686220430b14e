#pragma once
// Copying a file's data and what travels with it, by the kernel where it
// can (copy_file_range: a reflink or an in-kernel copy), and the temporary
// file that a copy is written to until it is complete.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace crvn::platform {

// Copies the rest of `from` (from its position) to `to` (at its position):
// copy_file_range, or 256 KB reads and writes where the kernel cannot copy
// between the two. `copied` grows as data arrives; `stop` is looked at
// between pieces (ECANCELED when it was set). 0 or the errno; a write that
// finds the disk full gives ENOSPC.
// With `size` (the source's size when the copy began, 0 when unknown) the
// copy ends once that much has arrived, saving the call that finds the end.
int CopyFileData(int from, int to, std::atomic<uint64_t>& copied, const std::atomic<bool>& stop,
                 uint64_t size = 0);

// Copies the user. extended attributes of `from` to `to`, except the
// attribute record and the directory marker, which the shell writes itself
// (they need the target directory's marker). 0, or the first errno.
int CopyUserAttributes(int from, int to);

// A new empty file in the directory of `path`, named after it and hidden
// (".name.crvn-XXXXXX"), open for reading and writing, with `mode`.
// Returns the descriptor (the name in `temporary`) or -1 with errno.
int CreateReplacement(const std::string& path, mode_t mode, std::string& temporary);

// A new file without a name in `directory` (O_TMPFILE), open for reading and
// writing: nothing of it shows until LinkAnonymous gives it its name. -1
// with errno where the file system or the kernel cannot make one.
int CreateAnonymous(const std::string& directory, mode_t mode);
// A new file named `path`, open for reading and writing, with `mode`: -1
// with errno (EEXIST when something has that name already).
int CreateExclusive(const std::string& path, mode_t mode);
// Gives the file made by CreateAnonymous the name `path`; EEXIST when
// something has that name already.
int LinkAnonymous(int fd, const std::string& path);

// An existing file `path` open for reading and writing as it is (not
// emptied), for a copy that cannot make a replacement beside it. -1 with
// errno.
int OpenInPlace(const std::string& path);

// What a copy needs of a file's status: links followed.
struct CopyStatus {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  uint64_t size = 0;
  bool regular = false;
  bool characterDevice = false;
  bool fifo = false;
  bool directory = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t accessSeconds = 0, accessNanoseconds = 0;
  int64_t writeSeconds = 0, writeNanoseconds = 0;
};
// 0 or the errno.
int CopyStatusOf(const std::string& path, CopyStatus& status);
int CopyStatusOfHandle(int fd, CopyStatus& status);

// Gives `fd` the mode bits, and where it may, the owner and group.
void SetModeAndOwner(int fd, mode_t mode, uid_t owner, gid_t group, bool setOwner);
// Gives the file open as `to` the last-access and last-write times that
// `from` had. 0 or the errno.
int CopyStamps(const CopyStatus& from, int to);
// Flushes the data of `fd` to the disk. 0 or the errno.
int FlushData(int fd);
// Cuts the file open as `fd` to `size` bytes. 0 or the errno.
int TruncateTo(int fd, uint64_t size);
// Positions `fd` at `offset` (-1: its end). 0 or the errno.
int SeekTo(int fd, int64_t offset);

}  // namespace crvn::platform
