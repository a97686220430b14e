#include "platform/process.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

namespace crvn::platform {

std::string ExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

int ProcessId() { return static_cast<int>(getpid()); }
int SessionId() { return static_cast<int>(getsid(0)); }

void KernelVersion(int& major, int& minor) {
  major = minor = 0;
  struct utsname names;
  if (uname(&names) != 0) return;
  char* end = nullptr;
  major = static_cast<int>(strtol(names.release, &end, 10));
  if (end && *end == '.') minor = static_cast<int>(strtol(end + 1, nullptr, 10));
}

namespace {
volatile sig_atomic_t breakSignal = 0;
void OnInterrupt(int) { breakSignal = 1; }
}  // namespace

void InstallBreakHandler() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: reads and waits must see EINTR
  sigaction(SIGINT, &action, nullptr);
}

bool TakeBreakSignal() {
  if (!breakSignal) return false;
  breakSignal = 0;
  return true;
}

bool BreakSignalPending() { return breakSignal != 0; }

const char* ProcessEnv(const char* name) { return getenv(name); }
void UnsetProcessEnv(const char* name) { unsetenv(name); }

void ExitProcess(int code) { _exit(code); }

}  // namespace crvn::platform
