// The console pty: in a child process (it takes over the standard handles),
// output written to handle 1 arrives on the master, and the handles count as
// the console by device identity.

#include "platform/pty.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace crvn::platform {
namespace {

// Runs `body` in a child; its exit code is the result.
int InChild(int (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(ConsolePtyTest, StandardHandlesBecomeTheSlave) {
  EXPECT_EQ(InChild([]() -> int {
              ConsolePty pty;
              if (!OpenConsolePty(pty, 100, 30)) return 1;
              for (int fd = 0; fd <= 2; ++fd)
                if (!IsConsolePtyHandle(pty, fd)) return 2;
              if (IsConsolePtyHandle(pty, pty.master)) return 3;
              if (write(1, "hi\n", 3) != 3) return 4;
              char buffer[64];
              std::string got;
              for (int tries = 0; tries < 100 && got.find('\n') == std::string::npos; ++tries) {
                const ssize_t n = ReadConsolePty(pty, buffer, sizeof buffer);
                if (n < 0) return 5;
                got.append(buffer, static_cast<size_t>(n));
                if (n == 0) usleep(10000);
              }
              return got == "hi\r\n" ? 0 : 6;
            }),
            0);
}

TEST(ConsolePtyTest, ProgramsSeeTheWindowSize) {
  EXPECT_EQ(InChild([]() -> int {
              ConsolePty pty;
              if (!OpenConsolePty(pty, 100, 30)) return 1;
              ResizeConsolePty(pty, 120, 40);
              struct winsize size = {};
              if (ioctl(1, TIOCGWINSZ, &size) != 0) return 2;
              return size.ws_col == 120 && size.ws_row == 40 ? 0 : 3;
            }),
            0);
}

}  // namespace
}  // namespace crvn::platform
