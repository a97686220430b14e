/*
 * Opens files as numbered handles and moves, empties or positions them. For a redirection the
 * pieces fit together in order: OpenTarget opens the file, SaveHandle keeps the old handle aside,
 * and ReplaceHandle puts the new one in place and later the saved one back.
 */
#include "platform/handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace crvn::platform {

namespace {
constexpr int kFirstPrivateHandle = 10;
constexpr char kCtrlZ = 0x1A;

int FlagsFor(TargetMode mode) {
  switch (mode) {
    case TargetMode::Read: return O_RDONLY;
    case TargetMode::Truncate: return O_WRONLY | O_CREAT | O_TRUNC;
    case TargetMode::TruncateNew: return O_WRONLY | O_CREAT | O_EXCL;
    // Append does not use O_APPEND, which would force each write to the end and defeat the
    // position SeekForAppend chooses. Reading is needed there too, to see the last byte.
    case TargetMode::Append: return O_RDWR | O_CREAT;
    case TargetMode::AppendExisting: return O_RDWR;
  }
  return O_RDONLY;
}
}  // namespace

int OpenTarget(const std::string& path, TargetMode mode) {
  int fd;
  do {
    fd = open(path.c_str(), FlagsFor(mode) | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsCharacterDevice(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

int SaveHandle(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateHandle); }

bool ReplaceHandle(int from, int to) {
  // With equal numbers there is nothing to copy, so this only checks that the handle is open. In
  // the other case dup2 leaves `to` without close-on-exec, so started programs inherit it.
  if (from == to) return fcntl(from, F_GETFD) >= 0;
  int result;
  do {
    result = dup2(from, to);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

bool TruncateHandle(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  // ftruncate does not move the position; without the seek the next write would leave a gap of
  // zeros.
  return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

void SeekForAppend(int fd) {
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end <= 0) return;
  char last = 0;
  // In a 10-byte file ending in Ctrl+Z, pread looks at offset 9 without moving the handle, and the
  // seek goes back from 10 to 9.
  if (pread(fd, &last, 1, end - 1) == 1 && last == kCtrlZ) lseek(fd, end - 1, SEEK_SET);
}

}  // namespace crvn::platform

namespace crvn::platform {

int CreateAnonymousFile(const std::string& prefix) {
  std::string directory;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = getenv(name);
    struct stat st;
    if (value && *value && stat(value, &st) == 0 && S_ISDIR(st.st_mode)) {
      directory = value;
      break;
    }
  }
  if (directory.empty()) directory = "/tmp";
  std::string path = directory + '/' + prefix + ".XXXXXX";
  // mkostemp writes the chosen name over the X's in `path`, which is the name unlink then needs.
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  unlink(path.c_str());
  return fd;
}

bool ReadWholeFile(int fd, std::string& content) {
  content.clear();
  char buffer[65536];
  off_t at = 0;
  while (true) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    content.append(buffer, static_cast<size_t>(got));
    at += got;
  }
}

bool Rewind(int fd) { return lseek(fd, 0, SEEK_SET) == 0; }

}  // namespace crvn::platform
