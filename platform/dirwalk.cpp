#include "platform/dirwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace crvn::platform {

int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

namespace {

// The kernel's own file systems: their files describe the running system
// (and reading some of them blocks or never ends).
constexpr unsigned long kKernelTypes[] = {
    0x9FA0,      // proc
    0x62656572,  // sysfs
    0x1373,      // devfs / devtmpfs
    0x1CD1,      // devpts
    0x27E0EB,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0xCAFE4A11,  // bpf
    0x6E736673,  // nsfs
    0x42494E4D,  // binfmt_misc
    0x19800202,  // mqueue
    0x958458F6,  // hugetlbfs
    0x6165676C,  // pstore
    0xDE5E81E4,  // efivarfs
    0x73717368,  // configfs
    0x67596969,  // rpc_pipefs
};

bool IsKernelType(long type) {
  for (unsigned long kernel : kKernelTypes)
    if (static_cast<unsigned long>(type) == kernel) return true;
  return false;
}

// Kernel, network and FUSE file systems, and discs: none of them holds the
// user's directories.
bool IsExcludedType(long type) {
  static constexpr unsigned long kElsewhere[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x01021997,  // 9P
      0x9660,      // ISO 9660
      0x15013346,  // UDF
  };
  if (IsKernelType(type)) return true;
  for (unsigned long elsewhere : kElsewhere)
    if (static_cast<unsigned long>(type) == elsewhere) return true;
  return false;
}

// A block device the kernel marks removable (the partition's disk decides).
bool IsRemovableDevice(dev_t device) {
  if (major(device) == 0) return false;  // no block device behind it
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
  char resolved[PATH_MAX];
  if (!realpath(link, resolved)) return false;
  std::string path = resolved;
  for (int level = 0; level < 2; ++level) {  // the device, then its disk
    const std::string flag = path + "/removable";
    const int fd = open(flag.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char value = '0';
      const bool read1 = read(fd, &value, 1) == 1;
      close(fd);
      if (read1) return value == '1';
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    path.resize(slash);
  }
  return false;
}

bool IndexableAt(int fd, const struct stat& status) {
  struct statfs kind;
  if (fstatfs(fd, &kind) != 0) return false;
  if (IsExcludedType(static_cast<long>(kind.f_type))) return false;
  return !IsRemovableDevice(status.st_dev);
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Walker {
  DirectoryVisitor visit;
  void* context;
  std::string path;
  bool stopped = false;

  // `fd` is the open directory whose full path is `path`; it is consumed.
  void Walk(int fd, dev_t device) {
    DirHandle dir(fdopendir(fd));
    if (!dir) {
      close(fd);
      return;
    }
    const size_t length = path.size();
    // The names that may be directories, in byte order, so that the index
    // reads the same on every file system.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    const int parent = dirfd(dir.get());
    for (const std::string& childName : names) {
      if (stopped) break;
      const char* name = childName.c_str();
      const int child =
          openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (child < 0) {
        // Unreadable (no search or read right) but a directory: listed, not entered.
        if (errno == EACCES || errno == EPERM) {
          struct stat status;
          if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
            Append(length, name);
            if (!visit(context, path)) stopped = true;
            path.resize(length);
          }
        }
        continue;  // a link (ELOOP), a file (ENOTDIR) or gone
      }
      struct stat status;
      if (fstat(child, &status) != 0) {
        close(child);
        continue;
      }
      if (status.st_dev != device && !IndexableAt(child, status)) {
        close(child);
        continue;
      }
      Append(length, name);
      if (!visit(context, path)) {
        close(child);
        stopped = true;
      } else {
        Walk(child, status.st_dev);
      }
      path.resize(length);
    }
  }

  void Append(size_t length, const char* name) {
    path.resize(length);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
  }
};

}  // namespace

int QueryFileSystemAt(int fd, FileSystemAt& info) {
  struct stat status;
  struct statfs kind;
  if (fstat(fd, &status) != 0 || fstatfs(fd, &kind) != 0) return errno;
  info.device = static_cast<uint64_t>(status.st_dev);
  info.kernel = IsKernelType(static_cast<long>(kind.f_type));
  return 0;
}

bool IsIndexableFileSystem(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status;
  const bool indexable = fstat(fd, &status) == 0 && IndexableAt(fd, status);
  close(fd);
  return indexable;
}

int WalkDirectories(const std::string& root, DirectoryVisitor visit, void* context) {
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  Walker walker{visit, context, root};
  if (!visit(context, root)) {
    close(fd);
    return 0;
  }
  walker.Walk(fd, status.st_dev);
  return 0;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

int ReplacementFile::Open(const std::string& path) {
  target_ = path;
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  // Missing directories of the state path are made on the way.
  for (size_t at = 1; at <= directory.size(); ++at) {
    if (at == directory.size() || directory[at] == '/') {
      const std::string part = directory.substr(0, at);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
  }
  std::string name = path + ".XXXXXX";
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  temporary_ = name;
  fchmod(fd_, 0644);
  buffer_.reserve(1 << 16);
  return 0;
}

int ReplacementFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size() && error_ == 0) {
    const ssize_t wrote = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0) {
      if (errno != EINTR) error_ = errno;
    } else {
      done += static_cast<size_t>(wrote);
    }
  }
  buffer_.clear();
  return error_;
}

int ReplacementFile::Write(std::string_view text) {
  if (fd_ < 0) return error_ ? error_ : EBADF;
  buffer_.append(text);
  if (buffer_.size() >= (1u << 16)) return Flush();
  return error_;
}

int ReplacementFile::Commit() {
  if (fd_ < 0) return error_ ? error_ : EBADF;
  if (Flush() != 0) return error_;
  if (fsync(fd_) != 0) return errno;
  if (close(fd_) != 0) {
    fd_ = -1;
    return errno;
  }
  fd_ = -1;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
  temporary_.clear();
  return 0;
}

}  // namespace crvn::platform
