/*
 * Puts the process's standard handles on the slave side of a new pseudo-terminal and keeps the
 * master side for reading output, sending input and setting the size. Opening fills the record
 * that the other functions work from; the slave is later recognised by its device number, so
 * duplicated handles match too.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/io.h"

namespace crvn::platform {

bool OpenConsolePty(ConsolePty& pty, int columns, int rows) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return false;
  }
  const char* name = ptsname(master);
  const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    // close() may overwrite errno, which must still tell why the slave failed to open.
    const int saved = errno;
    close(master);
    errno = saved;
    return false;
  }
  struct stat st;
  fstat(slave, &st);
  pty.master = master;
  pty.slaveDevice = st.st_rdev;
  pty.slavePath = name;
  ResizeConsolePty(pty, columns, rows);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  // A slave numbered 0 to 2 is itself one of the standard handles and must stay open.
  if (slave > 2) close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

bool IsConsolePtyHandle(const ConsolePty& pty, int fd) {
  struct stat st;
  return pty.master >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == pty.slaveDevice;
}

void ResizeConsolePty(const ConsolePty& pty, int columns, int rows) {
  if (pty.master < 0) return;
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(pty.master, TIOCSWINSZ, &size);
}

ssize_t ReadConsolePty(const ConsolePty& pty, char* buffer, size_t size) {
  const ssize_t got = read(pty.master, buffer, size);
  if (got < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  // End of file becomes -1, because 0 already means that nothing is waiting.
  return got == 0 ? -1 : got;
}

void WriteConsolePty(const ConsolePty& pty, const char* data, size_t size) {
  WriteAll(pty.master, std::string_view(data, size));
}

}  // namespace crvn::platform
