#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/process.h"

namespace crvn::platform {

namespace {

constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

// The one terminal in key mode. The main thread changes the record; the
// signal handlers read `original` and `fd` only while `applied` is set, which
// is set after both are in place.
struct KeyModeRecord {
  int fd = -1;
  int holders = 0;
  int pasteHolders = 0;
  int suspended = 0;
  struct termios original = {};
};
KeyModeRecord gRecord;
volatile sig_atomic_t gApplied = 0;  // the terminal is in key mode now
volatile sig_atomic_t gPasteOn = 0;  // and has been asked for bracketed paste
volatile sig_atomic_t gEnded = 0;    // the process is ending: no key mode again

void WriteSafely(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void GiveBack() {
  if (!gApplied) return;
  gApplied = 0;
  if (gPasteOn) {
    gPasteOn = 0;
    WriteSafely(gRecord.fd, kPasteOff, sizeof kPasteOff - 1);
  }
  tcsetattr(gRecord.fd, TCSANOW, &gRecord.original);
}

void MakeKeyMode(struct termios& mode) {
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | ISTRIP));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

// ---- Crash signals ---------------------------------------------------------

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS};
struct sigaction gPreviousAction[NSIG];
bool gCrashHandlersInstalled = false;
// A stack of their own, so that a stack overflow's SIGSEGV still gives the
// terminal back.
alignas(16) char gCrashStack[64 * 1024];

void OnCrash(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  RestoreTerminalModes();
  sigaction(signal, &gPreviousAction[signal], nullptr);
  if (info == nullptr || info->si_code <= 0) {
    // Sent by a process (kill, raise, abort): send it again, now unblocked,
    // to meet the previous action.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    raise(signal);
  }
  // A fault: returning repeats the instruction, which now meets the previous
  // action with the fault's own details.
  errno = saved;
}

void InstallCrashHandlers() {
  if (gCrashHandlersInstalled) return;
  gCrashHandlersInstalled = true;
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours = {};
    ours.ss_sp = gCrashStack;
    ours.ss_size = sizeof gCrashStack;
    sigaltstack(&ours, nullptr);
  }
  for (int signal : kCrashSignals) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    gPreviousAction[signal] = previous;
    struct sigaction action = {};
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
  }
  atexit(RestoreTerminalModes);
}

// Key mode from the record's modes, with bracketed paste when asked for.
void Apply() {
  if (gEnded || gApplied) return;
  struct termios mode = gRecord.original;
  MakeKeyMode(mode);
  if (tcsetattr(gRecord.fd, TCSANOW, &mode) != 0) return;
  gApplied = 1;
  if (gRecord.pasteHolders > 0) {
    gPasteOn = 1;
    WriteSafely(gRecord.fd, kPasteOn, sizeof kPasteOn - 1);
  }
  // A termination signal between the check above and here.
  if (gEnded) GiveBack();
}

// ---- Size changes ----------------------------------------------------------

std::atomic<unsigned> gResizes{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
int gResizePipe[2] = {-1, -1};

void OnResize(int) {
  const int saved = errno;
  gResizes.fetch_add(1, std::memory_order_relaxed);
  if (gResizePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(gResizePipe[1], &byte, 1);
  }
  errno = saved;
}

void Drain(int fd) {
  char stale[64];
  while (fd >= 0 && read(fd, stale, sizeof stale) > 0) {
  }
}

}  // namespace

RawTerminal::RawTerminal(int fd, bool bracketedPaste) {
  if (gEnded) return;
  if (gRecord.holders > 0) {
    if (fd != gRecord.fd) return;
  } else {
    struct termios found;
    if (tcgetattr(fd, &found) != 0) return;
    InstallCrashHandlers();
    gRecord.fd = fd;
    gRecord.original = found;
  }
  held_ = true;
  ++gRecord.holders;
  if (bracketedPaste) {
    paste_ = true;
    if (gRecord.pasteHolders++ == 0 && gApplied) {
      gPasteOn = 1;
      WriteSafely(fd, kPasteOn, sizeof kPasteOn - 1);
    }
  }
  if (gRecord.holders == 1) Apply();
}

RawTerminal::~RawTerminal() {
  if (!held_) return;
  if (paste_ && --gRecord.pasteHolders == 0 && gPasteOn) {
    gPasteOn = 0;
    WriteSafely(gRecord.fd, kPasteOff, sizeof kPasteOff - 1);
  }
  if (--gRecord.holders == 0) GiveBack();
}

bool InKeyMode(int fd) { return gRecord.holders > 0 && gRecord.fd == fd && gApplied; }

void RestoreTerminalModes() {
  const int saved = errno;
  gEnded = 1;
  GiveBack();
  errno = saved;
}

bool SuspendKeyMode() {
  if (!gApplied) return false;
  ++gRecord.suspended;
  GiveBack();
  return true;
}

void ResumeKeyMode() {
  if (gRecord.suspended > 0 && --gRecord.suspended == 0 && gRecord.holders > 0) Apply();
}

void WatchTerminalResize() {
  if (gResizePipe[0] >= 0) return;
  if (pipe2(gResizePipe, O_CLOEXEC | O_NONBLOCK) != 0) gResizePipe[0] = gResizePipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  // Reads and writes elsewhere go on; the key reader's wait sees the pipe.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

unsigned TerminalResizeCount() { return gResizes.load(std::memory_order_relaxed); }

ssize_t ReadTerminalBytes(int fd, char* buffer, size_t size, int milliseconds) {
  RawTerminal keys(fd);
  const bool terminal = keys.active() || isatty(fd) == 1;
  struct pollfd waits[3] = {
      {BreakSignalFd(), POLLIN, 0}, {fd, POLLIN, 0}, {gResizePipe[0], POLLIN, 0}};
  const int64_t deadline = milliseconds >= 0 ? MonotonicMilliseconds() + milliseconds : 0;
  while (true) {
    if (BreakSignalPending()) return kTerminalInterrupted;
    int timeout = -1;
    if (milliseconds >= 0)
      timeout =
          static_cast<int>(std::clamp<int64_t>(deadline - MonotonicMilliseconds(), 0, 1 << 30));
    const int ready = poll(waits, 3, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (MonotonicMilliseconds() >= deadline) return kTerminalTimedOut;
      continue;
    }
    if (ready < 0 || waits[1].revents) {
      const ssize_t got = read(fd, buffer, terminal ? size : std::min<size_t>(size, 1));
      if (got > 0) return got;
      if (got < 0 && errno == EINTR) return kTerminalInterrupted;
      if (got < 0 && errno == EAGAIN) continue;
      return kTerminalEnd;
    }
    if (waits[2].revents & POLLIN) {
      Drain(gResizePipe[0]);
      return kTerminalResized;
    }
    if (waits[0].revents & POLLIN) {
      if (BreakSignalPending()) return kTerminalInterrupted;
      Drain(waits[0].fd);  // a byte left over from a signal the pump has taken already
    }
  }
}

bool WriteTerminal(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace crvn::platform
