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
  dev_t slaveDevice = 0;  // "is the console" means "is this device"
  std::string slavePath;  // what the name CON opens
};

// Opens a pseudo-terminal, makes its slave handles 0, 1 and 2 of this
// process and sets the window size. false (errno set) on failure; the
// handles are unchanged then.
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

}  // namespace crvn::platform
