#include "shell/base/output.h"

#include <cerrno>
#include <exception>

#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/state.h"

namespace crvn {

bool IsConsole(int handle) { return ActiveFrontEnd().IsConsole(handle); }

bool WriteHandleColour(int handle, std::string_view data, int attribute) {
  if (data.empty()) return true;
  if ((handle == kStdOut || handle == kStdErr) && IsConsole(handle)) {
    ActiveFrontEnd().WriteConsole(handle, data, attribute);
    return true;
  }
  if (platform::WriteAll(handle, data)) return true;
  // The reader of the pipe the command writes into has ended: the command
  // ends quietly.
  // (Not while another unwind is under way: a destructor that writes, such
  // as a report of a killed program, must not throw.)
  if (errno == EPIPE && handle <= kStdErr && gShell.activePipes > 0 &&
      std::uncaught_exceptions() == 0)
    UnwindForBrokenPipe();
  // A full disk or a failing device under the command's output is reported
  // when the command ends (a reader that went away is no error of its).
  if (handle == kStdOut && errno != EPIPE && gShell.outputError == 0) gShell.outputError = errno;
  return false;
}

bool WriteHandle(int handle, std::string_view data) { return WriteHandleColour(handle, data, -1); }

void PutText(std::string_view text) { WriteHandle(kStdOut, text); }
void NewLine() { WriteHandle(kStdOut, "\n"); }
int ConsoleWidth() {
  int columns = ActiveFrontEnd().ConsoleColumns();
  return columns > 0 ? columns : 80;
}

int ConsoleHeight() {
  int rows = ActiveFrontEnd().ConsoleRows();
  return rows > 0 ? rows : 25;
}

}  // namespace crvn
