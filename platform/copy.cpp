#include "platform/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace crvn::platform {

namespace {

constexpr size_t kBlock = 256 * 1024;
// copy_file_range moves this much per call, so that a stop request and the
// progress are seen often enough.
constexpr size_t kKernelPiece = 64 * 1024 * 1024;

int WriteAllOf(int fd, const char* data, size_t size, std::atomic<uint64_t>& copied) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return ENOSPC;
    data += wrote;
    size -= static_cast<size_t>(wrote);
    copied += static_cast<uint64_t>(wrote);
  }
  return 0;
}

int CopyByBlocks(int from, int to, std::atomic<uint64_t>& copied, const std::atomic<bool>& stop) {
  std::vector<char> block(kBlock);
  while (!stop) {
    const ssize_t got = read(from, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (const int error = WriteAllOf(to, block.data(), static_cast<size_t>(got), copied))
      return error;
  }
  return ECANCELED;
}

int StatusFrom(const struct stat& st, CopyStatus& status) {
  status.mode = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.size = static_cast<uint64_t>(st.st_size);
  status.regular = S_ISREG(st.st_mode);
  status.characterDevice = S_ISCHR(st.st_mode);
  status.fifo = S_ISFIFO(st.st_mode);
  status.directory = S_ISDIR(st.st_mode);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  status.accessSeconds = st.st_atim.tv_sec;
  status.accessNanoseconds = st.st_atim.tv_nsec;
  status.writeSeconds = st.st_mtim.tv_sec;
  status.writeNanoseconds = st.st_mtim.tv_nsec;
  return 0;
}

}  // namespace

int CopyFileData(int from, int to, std::atomic<uint64_t>& copied, const std::atomic<bool>& stop,
                 uint64_t size) {
  bool first = true;
  uint64_t movedTotal = 0;
  while (!stop) {
    const ssize_t moved = copy_file_range(from, nullptr, to, nullptr, kKernelPiece, 0);
    if (moved > 0) {
      copied += static_cast<uint64_t>(moved);
      movedTotal += static_cast<uint64_t>(moved);
      first = false;
      if (size != 0 && movedTotal >= size) return 0;
      continue;
    }
    if (moved == 0) return 0;
    if (errno == EINTR) continue;
    // Two file systems the kernel cannot copy between, or files it cannot
    // copy at all: the data goes through the shell.
    if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                  errno == EBADF || errno == EPERM))
      return CopyByBlocks(from, to, copied, stop);
    return errno;
  }
  return ECANCELED;
}

int CopyUserAttributes(int from, int to) {
  ssize_t length = flistxattr(from, nullptr, 0);
  if (length <= 0) return length < 0 && errno != ENOTSUP ? errno : 0;
  std::string names(static_cast<size_t>(length), '\0');
  length = flistxattr(from, names.data(), names.size());
  if (length < 0) return errno;
  names.resize(static_cast<size_t>(length));
  int first = 0;
  std::string value;
  for (size_t start = 0; start < names.size();) {
    const std::string name(names.c_str() + start);
    start += name.size() + 1;
    if (name.rfind("user.", 0) != 0 || name == "user.crvn.attrib" || name == "user.crvn.attrdir")
      continue;
    const ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) continue;
    if (fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0 && first == 0)
      first = errno;
  }
  return first;
}

int CreateReplacement(const std::string& path, mode_t mode, std::string& temporary) {
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    // A long name leaves room for the suffix within the name limit.
    temporary = directory + "." + name.substr(0, 200) + ".crvn-" + suffix;
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int CreateAnonymous(const std::string& directory, mode_t mode) {
  // The link goes through /proc, which an ordinary user may use.
  static const bool haveProc = access("/proc/self/fd", X_OK) == 0;
  if (!haveProc) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int CreateExclusive(const std::string& path, mode_t mode) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

int OpenInPlace(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
}

int LinkAnonymous(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int CopyStatusOf(const std::string& path, CopyStatus& status) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  return StatusFrom(st, status);
}

int CopyStatusOfHandle(int fd, CopyStatus& status) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  return StatusFrom(st, status);
}

void SetModeAndOwner(int fd, mode_t mode, uid_t owner, gid_t group, bool setOwner) {
  // The owner first: a change of owner may take the set-id bits away.
  if (setOwner && fchown(fd, owner, group) != 0) {
    // Not ours to give away: the group alone, where it may be given.
    (void)fchown(fd, static_cast<uid_t>(-1), group);
  }
  (void)fchmod(fd, mode & 07777);
}

int CopyStamps(const CopyStatus& from, int to) {
  const struct timespec times[2] = {{from.accessSeconds, from.accessNanoseconds},
                                    {from.writeSeconds, from.writeNanoseconds}};
  return futimens(to, times) == 0 ? 0 : errno;
}

int FlushData(int fd) { return fdatasync(fd) == 0 ? 0 : errno; }

int TruncateTo(int fd, uint64_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SeekTo(int fd, int64_t offset) {
  const off_t at = offset < 0 ? lseek(fd, 0, SEEK_END) : lseek(fd, offset, SEEK_SET);
  return at < 0 ? errno : 0;
}

}  // namespace crvn::platform
