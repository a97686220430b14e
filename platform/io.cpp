/*
 * Wraps the POSIX descriptor calls and adds two waits that a break can end. Both waits poll the
 * caller's descriptor together with the one for the break signal, and look for a pending break
 * before every poll, so one that came earlier is not slept through. When poll itself fails for a
 * reason other than an interruption, they call the descriptor ready and leave the error to the
 * read that follows.
 */
#include "platform/io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/process.h"

namespace crvn::platform {

HandleKind KindOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return HandleKind::Closed;
  if (S_ISCHR(st.st_mode)) return isatty(fd) ? HandleKind::Terminal : HandleKind::CharDevice;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return HandleKind::Pipe;
  if (S_ISREG(st.st_mode)) return HandleKind::File;
  if (S_ISDIR(st.st_mode)) return HandleKind::Directory;
  return HandleKind::Other;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }
void CloseHandle(int fd) { close(fd); }

// Each pass drops what write took: of 10 bytes with 4 written, the next call gets the remaining 6.
// On failure a first part may already be out.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

ssize_t ReadSome(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

bool WaitReadable(int fd) {
  struct pollfd waits[2] = {{fd, POLLIN, 0}, {BreakSignalFd(), POLLIN, 0}};
  const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
  while (true) {
    if (BreakSignalPending()) return false;
    const int ready = poll(waits, count, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // let the read report the error
    }
    // Tested before the caller's descriptor, so a break wins when both are ready.
    if (count == 2 && (waits[1].revents & POLLIN)) return false;
    if (waits[0].revents) return true;
  }
}

ssize_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  while (true) {
    const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

namespace {
void FillVersion(const struct stat& st, FileVersion& version) {
  version.device = st.st_dev;
  version.inode = st.st_ino;
  version.size = static_cast<uint64_t>(st.st_size);
  // 5 seconds and 7 nanoseconds become 5000000007, so changes within one second can still be told
  // apart.
  version.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
}  // namespace

bool VersionOfPath(const std::string& path, FileVersion& version) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  FillVersion(st, version);
  return true;
}

bool VersionOf(int fd, FileVersion& version) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  FillVersion(st, version);
  return true;
}

bool SeekBack(int fd, off_t bytes) { return lseek(fd, -bytes, SEEK_CUR) != -1; }

TerminalSize TerminalSizeOf(int fd) {
  struct winsize ws = {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

bool TerminalEchoesControl(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ECHOCTL);
}

}  // namespace crvn::platform

namespace crvn::platform {

WaitResult WaitReadableFor(int fd, int milliseconds) {
  // The break entry comes first here, so that a count of 1 leaves out a negative fd.
  struct pollfd waits[2] = {{BreakSignalFd(), POLLIN, 0}, {fd, POLLIN, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  // Fixed once, so that interruptions do not lengthen the wait: after 200 of 500 milliseconds the
  // next poll gets 300.
  const int64_t deadline = milliseconds >= 0 ? MonotonicMilliseconds() + milliseconds : 0;
  while (true) {
    if (BreakSignalPending()) return WaitResult::Break;
    int timeout = -1;
    // The lower bound of 0 matters because poll takes a negative timeout as endless. A wait beyond
    // the upper bound takes several polls, since only the deadline ends it.
    if (milliseconds >= 0)
      timeout =
          static_cast<int>(std::clamp<int64_t>(deadline - MonotonicMilliseconds(), 0, 1 << 30));
    const int ready = poll(waits, count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Ready;  // let the read report the error
    }
    if (ready == 0 && timeout >= 0 && MonotonicMilliseconds() >= deadline)
      return WaitResult::TimedOut;
    if (count == 2 && waits[1].revents) return WaitResult::Ready;
    if (waits[0].revents & POLLIN) {
      if (BreakSignalPending()) return WaitResult::Break;
      // A byte left over from a signal the pump has taken already.
      char stale[16];
      // Drained whole, or the next poll would return at once. The loop ends when read gives 0 or
      // fails, so this descriptor must be non-blocking.
      while (read(waits[0].fd, stale, sizeof stale) > 0) {
      }
    }
  }
}

void DiscardTerminalInput(int fd) { tcflush(fd, TCIFLUSH); }

}  // namespace crvn::platform

#include <fcntl.h>

namespace crvn::platform {
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
}  // namespace crvn::platform
