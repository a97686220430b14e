#pragma once
// The window console's pseudo-terminal: the shell's standard handles become
// its slave side, so that programs the shell starts write to "the console";
// what they write arrives on the master side, which the window reads into
// the screen buffer.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace crvn::platform {

struct ConsolePty {
  int master = -1;
  int slave = -1;         // the shell's own handle on the slave (close-on-exec)
  dev_t slaveDevice = 0;  // "is the console" means "is this device"
  std::string slavePath;  // what the name CON opens
};

// Opens a pseudo-terminal, makes its slave handles 0, 1 and 2 of this
// process and sets the window size. Its erase character is ^H, the
// Backspace of the terminal type programs are given, and its input is
// UTF-8 for erasing. false (errno set) on failure; the handles are
// unchanged then.
bool OpenConsolePty(ConsolePty& pty, int columns, int rows);
// True when fd is the console pty's slave.
bool IsConsolePtyHandle(const ConsolePty& pty, int fd);
// Tells programs on the pty the window's new size.
void ResizeConsolePty(const ConsolePty& pty, int columns, int rows);
// Reads what programs wrote (non-blocking); the count, 0 when nothing waits,
// -1 when the pty is gone.
ssize_t ReadConsolePty(const ConsolePty& pty, char* buffer, size_t size);
// Sends typed bytes to the program in the foreground.
void WriteConsolePty(const ConsolePty& pty, const char* data, size_t size);
// True when typing `byte` is the terminal's interrupt: the pseudo-terminal
// turns signal characters into signals (a program may have switched that
// off) and `byte` is its interrupt character.
bool ConsolePtyInterrupts(const ConsolePty& pty, char byte);
// What was typed and no program read: taken out of the pseudo-terminal
// (also a line not yet ended), or thrown away.
std::string TakeConsolePtyInput(const ConsolePty& pty);
void DiscardConsolePtyInput(const ConsolePty& pty);
// The pseudo-terminal is no process's controlling terminal, so the kernel
// tells no program that its size changed: this tells the process group of
// the program `processHandle` (a pidfd) refers to with SIGWINCH. Nothing
// for a handle that is no process's, or for a program in this process's
// own group.
void SignalConsoleResized(int processHandle);

}  // namespace crvn::platform
