#pragma once
// Changing files: renaming without replacing, removing, wiping, making
// directories with their parents, and telling whether two names are one
// file. Every call acts on a symbolic link itself where it names one,
// never on what the link points to, except SameFile and the directory
// calls, which follow links as the system does when a path is used.
// Each returns 0 or the errno.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::platform {

// Renames `from` to `to` only when `to` does not exist (EEXIST otherwise):
// renameat2 with RENAME_NOREPLACE, or where the file system lacks it, a hard
// link and an unlink for a file (a directory then falls back to a check and
// rename(2), which is not atomic). An existing target is never touched.
int RenameNoReplace(const std::string& from, const std::string& to);
// rename(2): an existing target file is replaced at once.
int RenameReplacing(const std::string& from, const std::string& to);
// Removes a file or a link (unlink).
int RemoveFile(const std::string& path);
// The same for `name` in the directory open as `directoryFd` (unlinkat),
// saving the walk along the whole path.
int RemoveFileAt(int directoryFd, const std::string& name);
// Removes an empty directory (a link to one is removed as a link).
int RemoveDirectory(const std::string& path);
// Overwrites a regular file's contents with zeros and flushes them to the
// disk, so that the old data does not stay there after the file is gone.
// A file with more than one name (hard links) is refused with EMLINK: its
// other names would keep the zeros.
int WipeFile(const std::string& path);
// Makes `path` and the directories above it that are missing; 0 when it is
// a directory afterwards (EEXIST when something else is in the way). With
// `made`, each directory it made is added there, parents first.
int MakeDirectories(const std::string& path, std::vector<std::string>* made = nullptr);

// Gives `path` the contents `content` so that a failure never leaves it
// half-written: they go into a new file in the same directory, which is
// flushed and renamed over `path` (a link there is replaced, not followed).
// The new file keeps the old one's mode bits, owner and R, H, S and A
// attributes; where there was no old file it gets `newAttributes` (kAttr*
// bits of platform/dirs.h; a file system that cannot record them keeps the
// file all the same). Returns 0 or the errno; the old file is untouched then.
int ReplaceFileContents(const std::string& path, std::string_view content, uint32_t newAttributes);
// True when `path` itself is a symbolic link.
bool IsSymbolicLink(const std::string& path);

// `path` (absolute) with its links resolved as the system resolves them,
// also where its last names do not exist yet: the nearest entry above them
// that exists is resolved and the missing names are added as they are. ""
// when not even the root can be resolved.
std::string ResolvedPath(const std::string& path);

// The identity of a file (links followed): its device and inode.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// False when the file cannot be reached.
bool IdentityOf(const std::string& path, FileIdentity& identity);
// True when both names reach the same file: the same name, a hard link or a
// symbolic link to it. Never a comparison of the names' text.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace crvn::platform
