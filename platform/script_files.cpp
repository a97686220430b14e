/*
 * Opens files for scripts under descriptor numbers kept clear of the low ones, and answers
 * questions about open descriptors. An open goes in steps: without waiting, checked for a
 * directory, switched back to waiting, moved to its final number, then positioned. A step that
 * fails closes the descriptor and leaves its own errno.
 */
#include "platform/script_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/handles.h"

namespace crvn::platform {

int OpenScriptFile(const std::string& path, ScriptFileMode mode, bool truncate, bool textAppend) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case ScriptFileMode::Read: flags |= O_RDONLY; break;
    case ScriptFileMode::Write: flags |= O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0); break;
    // O_APPEND is not used, so a write after SeekHandle lands where the position was moved;
    // `truncate` has no effect in this mode.
    case ScriptFileMode::Append: flags |= O_RDWR | O_CREAT; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (S_ISDIR(status.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  // The open did not wait; reading and writing do (the shell waits with
  // its pump running where a handle can make it wait).
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Takes the lowest free number from 10 up; the duplicate shares the status flags, so clearing
  // O_NONBLOCK above holds for it too.
  const int numbered = fcntl(fd, F_DUPFD_CLOEXEC, kFirstScriptHandle);
  const int error = errno;
  close(fd);
  if (numbered < 0) {
    errno = error;
    return -1;
  }
  if (mode == ScriptFileMode::Append) {
    if (textAppend && S_ISREG(status.st_mode)) {
      SeekForAppend(numbered);
    } else {
      // Pipes and terminals cannot seek; that failure is ignored.
      lseek(numbered, 0, SEEK_END);
    }
  }
  return numbered;
}

bool IdentityOfHandle(int fd, FileIdentity& identity) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  identity.device = static_cast<uint64_t>(status.st_dev);
  identity.inode = static_cast<uint64_t>(status.st_ino);
  return true;
}

bool HandleNeverWaits(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
}

int64_t SeekHandle(int fd, int64_t offset, int origin) {
  // An origin other than 0 or 1 counts as the end.
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
}

}  // namespace crvn::platform
