#include "platform/process.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace crvn::platform {

std::string ExecutablePath() {
  // The name the program was started by, when it is absolute and names the
  // file itself (not a link to it, which the kernel's link would resolve):
  // looking up /proc/self/exe is the slowest call of a transient shell.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  struct stat info;
  if (started && started[0] == '/' && std::strstr(started, "/./") == nullptr &&
      std::strstr(started, "/../") == nullptr && lstat(started, &info) == 0 &&
      S_ISREG(info.st_mode))
    return started;
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

int ProcessId() { return static_cast<int>(getpid()); }
int ParentProcessId() { return static_cast<int>(getppid()); }
int SessionId() { return static_cast<int>(getsid(0)); }

void KernelVersion(int& major, int& minor) {
  major = minor = 0;
  struct utsname names;
  if (uname(&names) != 0) return;
  char* end = nullptr;
  major = static_cast<int>(strtol(names.release, &end, 10));
  if (end && *end == '.') minor = static_cast<int>(strtol(end + 1, nullptr, 10));
}

std::string KernelRelease() {
  struct utsname names;
  return uname(&names) == 0 ? std::string(names.release) : std::string();
}

namespace {
volatile sig_atomic_t breakSignal = 0;
// The self-pipe: the handler writes a byte, so a wait that polls it wakes up
// even when the signal came just before the wait began.
int breakPipe[2] = {-1, -1};
void OnInterrupt(int) {
  const int saved = errno;
  breakSignal = 1;
  if (breakPipe[1] >= 0) {
    const char byte = 3;
    [[maybe_unused]] ssize_t ignored = write(breakPipe[1], &byte, 1);
  }
  errno = saved;
}
volatile sig_atomic_t terminateSignal = 0;

void OnTerminate(int signal) {
  const int saved = errno;
  terminateSignal = signal;
  // The shell ends at its next pump; the terminal is its user's again now.
  RestoreTerminalModes();
  if (breakPipe[1] >= 0) {
    const char byte = 15;
    [[maybe_unused]] ssize_t ignored = write(breakPipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

int BreakSignalFd() { return breakPipe[0]; }

bool TerminateSignalPending() { return terminateSignal != 0; }

void InstallBreakHandler() {
  if (breakPipe[0] < 0 && pipe2(breakPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    breakPipe[0] = breakPipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: reads and waits must see EINTR
  sigaction(SIGINT, &action, nullptr);
  // A closed terminal or a polite kill ends the shell in order (its shared
  // stores are let go) rather than where it stands.
  action.sa_handler = OnTerminate;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool TakeBreakSignal() {
  if (!breakSignal) return false;
  breakSignal = 0;
  char drain[64];
  while (breakPipe[0] >= 0 && read(breakPipe[0], drain, sizeof drain) > 0) {
  }
  return true;
}

bool BreakSignalPending() { return breakSignal != 0 || terminateSignal != 0; }

const char* ProcessEnv(const char* name) { return getenv(name); }
void UnsetProcessEnv(const char* name) { unsetenv(name); }

void ExitProcess(int code) {
  RestoreTerminalModes();
  _exit(code);
}

}  // namespace crvn::platform

extern char** environ;

namespace crvn::platform {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace crvn::platform
