/*
 * Creates a pseudo-terminal whose slave side becomes this process's standard handles, and serves
 * the master side for the window: output is read there, and typed bytes and size changes go in.
 * OpenConsolePty comes first, as it fills the ConsolePty that the other functions work from.
 * Unread input is taken or dropped through the slave handle, which this process keeps open for
 * itself.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/io.h"

namespace crvn::platform {

bool OpenConsolePty(ConsolePty& pty, int columns, int rows) {
  // O_NOCTTY, here and for the slave, keeps the terminal from becoming this process's controlling
  // terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return false;
  }
  const char* name = ptsname(master);
  const int slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    // close may overwrite the errno that the caller is to see.
    const int saved = errno;
    close(master);
    errno = saved;
    return false;
  }
  struct stat st;
  fstat(slave, &st);
  struct termios modes;
  if (tcgetattr(slave, &modes) == 0) {
    modes.c_cc[VERASE] = '\b';
    modes.c_iflag |= IUTF8;
    tcsetattr(slave, TCSANOW, &modes);
  }
  pty.master = master;
  pty.slaveDevice = st.st_rdev;
  pty.slavePath = name;
  ResizeConsolePty(pty, columns, rows);
  for (int fd = 0; fd <= 2; ++fd) {
    // dup2 does not copy the close-on-exec flag, so started programs inherit 0 to 2 but not the
    // slave's own descriptor.
    if (fd != slave) dup2(slave, fd);
  }
  if (slave <= 2) {
    // It came as one of the standard handles, which programs inherit; the
    // shell's own is another.
    fcntl(slave, F_SETFD, 0);
    pty.slave = fcntl(slave, F_DUPFD_CLOEXEC, 3);
  } else {
    pty.slave = slave;
  }
  // From here on a read with nothing waiting fails with EAGAIN, which ReadConsolePty turns into 0.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

bool IsConsolePtyHandle(const ConsolePty& pty, int fd) {
  struct stat st;
  // st_rdev has a meaning only for device files, hence the test for a character device first.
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
  return got == 0 ? -1 : got;
}

void WriteConsolePty(const ConsolePty& pty, const char* data, size_t size) {
  WriteAll(pty.master, std::string_view(data, size));
}

bool ConsolePtyInterrupts(const ConsolePty& pty, char byte) {
  struct termios modes;
  if (pty.master < 0 || tcgetattr(pty.master, &modes) != 0) return false;
  // With the usual settings VINTR is 3, so byte 3 gives true until a program clears ISIG or picks
  // another character.
  return (modes.c_lflag & ISIG) && modes.c_cc[VINTR] == static_cast<cc_t>(byte);
}

std::string TakeConsolePtyInput(const ConsolePty& pty) {
  std::string input;
  struct termios modes;
  if (pty.slave < 0 || tcgetattr(pty.slave, &modes) != 0) return input;
  // Without line editing for a moment, a line not yet ended can be read too.
  struct termios raw = modes;
  raw.c_lflag &= ~ICANON;
  // With VMIN and VTIME both 0, a read returns 0 at once when the input is used up, which ends the
  // loop below instead of blocking it.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(pty.slave, TCSANOW, &raw) != 0) return input;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pty.slave, buffer, sizeof buffer)) > 0)
    input.append(buffer, static_cast<size_t>(got));
  // Puts back the modes saved at the start, line editing included if it was on.
  tcsetattr(pty.slave, TCSANOW, &modes);
  return input;
}

void DiscardConsolePtyInput(const ConsolePty& pty) {
  if (pty.slave >= 0) tcflush(pty.slave, TCIFLUSH);
}

void SignalConsoleResized(int processHandle) {
  if (processHandle < 0) return;
  // A pidfd names its process in its descriptor's information.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", processHandle);
  FILE* info = std::fopen(path, "re");
  if (!info) return;
  pid_t pid = -1;
  char line[128];
  while (std::fgets(line, sizeof line, info)) {
    // Other descriptors have no such line, and a process that has ended shows -1; both leave `pid`
    // at or below 0 and nothing is sent.
    if (std::strncmp(line, "Pid:", 4) == 0) {
      pid = static_cast<pid_t>(std::strtol(line + 4, nullptr, 10));
      break;
    }
  }
  std::fclose(info);
  if (pid <= 0) return;
  const pid_t group = getpgid(pid);
  // A failed getpgid gives -1, and negating that for kill would address process 1.
  if (group <= 0 || group == getpgrp()) return;
  kill(-group, SIGWINCH);
}

}  // namespace crvn::platform
