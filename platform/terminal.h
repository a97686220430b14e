#pragma once
// The text terminal the shell reads keys from: its key mode, its size
// changes, and reading the bytes it sends.
//
// Key mode: the terminal hands over every byte at once, without echo and
// without line editing; the keyboard raises no signals (Ctrl+C arrives as the
// byte 3, which the key reader turns into a break) and Enter stays CR (13),
// so that it is told apart from Ctrl+J or Ctrl+Enter (LF, 10). Output is
// processed as before (LF still starts a new line).
//
// The terminal's modes as the first holder of key mode found them are kept
// in one record of the process, and they are given back whatever way the
// process leaves key mode: when the last holder ends, while a program the
// shell starts runs (the program gets the terminal as the shell found it),
// at ExitProcess and exit(), from the handlers of SIGTERM and SIGHUP, and
// from a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT,
// SIGSYS), after which the signal's previous action (normally the default:
// the process ends, with a core dump where enabled) takes its course.

#include <sys/types.h>

#include <cstddef>

namespace crvn::platform {

// While it lives, the terminal on fd is in key mode. Holders nest; the
// first one records the terminal's modes and the last one gives them back.
// With `bracketedPaste` the terminal is also asked to mark pasted text
// (ESC [ ? 2004 h; ESC [ 200 ~ text ESC [ 201 ~), as long as any holder that
// asked for it lives. Nothing happens when fd is no terminal, or is another
// terminal than the one already in key mode.
class RawTerminal {
 public:
  explicit RawTerminal(int fd, bool bracketedPaste = false);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  // The terminal was put in key mode by this holder or an outer one.
  bool active() const { return held_; }

 private:
  bool held_ = false;
  bool paste_ = false;
};

// True while some holder keeps the terminal on fd in key mode.
bool InKeyMode(int fd);

// Gives the terminal its recorded modes back now (and ends bracketed paste),
// as the process ends. Safe to call from a signal handler. Key mode is not
// taken again afterwards.
void RestoreTerminalModes();

// A program is about to run: while key mode is held, the terminal gets its
// recorded modes back (true) until ResumeKeyMode, called once for each true
// answer when the program has ended, takes key mode again.
bool SuspendKeyMode();
void ResumeKeyMode();

// SIGWINCH: from the first call on, each change of a terminal's size is
// counted, and makes ReadTerminalBytes return kTerminalResized.
void WatchTerminalResize();
// The number of size changes so far.
unsigned TerminalResizeCount();

// What ReadTerminalBytes returns besides a count of bytes.
constexpr ssize_t kTerminalTimedOut = 0;
constexpr ssize_t kTerminalEnd = -1;
constexpr ssize_t kTerminalInterrupted = -2;  // a break or a termination signal
constexpr ssize_t kTerminalResized = -3;      // the terminal's size changed

// Reads what a terminal has for us: waits at most `milliseconds` (negative:
// without limit) for the first byte, then takes what has arrived, up to
// `size` bytes (one byte when fd is no terminal, so that the rest belongs to
// whoever reads the handle next). The terminal is in key mode meanwhile
// (and left as it was). Returns the count, or one of the values above.
ssize_t ReadTerminalBytes(int fd, char* buffer, size_t size, int milliseconds);

// Sends bytes to the terminal on fd (a query, a mode); false when it cannot
// be written.
bool WriteTerminal(int fd, const char* bytes, size_t size);

}  // namespace crvn::platform
