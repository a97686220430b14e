#pragma once
// What the directory navigation commands need of the system: making one
// directory, walking a tree of directories for the directory index, and
// writing a file that replaces another only when it is whole.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn::platform {

// Makes one directory (mode 0777 less the umask). Returns 0 or the errno.
int MakeDirectory(const std::string& path);

// Whether the directory index may walk the file system that holds `path`:
// not a kernel file system (proc, sysfs, devtmpfs, cgroup, debugfs and the
// like), not a network or FUSE file system, and not on a removable device.
bool IsIndexableFileSystem(const std::string& path);

// The file system of the directory open as `fd`, as a tree search sees it
// where it goes down into a directory: its device (another one than the
// parent's where a file system is mounted), and whether it is one of the
// kernel's own (proc, sysfs, devtmpfs, cgroup and the like), which holds
// no files of the user's and is never searched.
struct FileSystemAt {
  uint64_t device = 0;
  bool kernel = false;
};
// Returns 0 or the errno.
int QueryFileSystemAt(int fd, FileSystemAt& info);

// Walks the directories from `root` (included) down, each directory's
// subdirectories in byte order of their names, calling `visit` with each full path; a false result
// stops the walk. Symbolic links are never followed; directories that cannot be read are passed
// over (they are visited, their contents are not), and so are file systems mounted below `root`
// that IsIndexableFileSystem refuses. Returns 0, or the errno when `root` itself cannot be opened.
// `visit` may throw: the walk releases what it holds as the exception passes.
using DirectoryVisitor = bool (*)(void* context, std::string_view path);
int WalkDirectories(const std::string& root, DirectoryVisitor visit, void* context);

// A file written under a temporary name in the directory of `path` and
// renamed over `path` by Commit: readers see the old file or the whole new
// one, never a part. A file not committed is removed by the destructor (so
// an exception passing through leaves the old file as it was).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file (mode 0644),
  // making the directory of `path` when it is missing. 0 or the errno.
  int Open(const std::string& path);
  // Buffers and writes; 0 or the errno of the first failed write.
  int Write(std::string_view text);
  // Writes what is buffered, flushes it to the disk and renames the file over
  // the target. 0 or the errno (the target is untouched then).
  int Commit();

 private:
  int Flush();
  int fd_ = -1;
  int error_ = 0;
  std::string target_;
  std::string temporary_;
  std::string buffer_;
};

}  // namespace crvn::platform
