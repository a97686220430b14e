// ECHO, ECHOERR, ECHOS and ECHOSERR.

#include <string>

#include "shell/base/arguments.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/batch/batch.h"
#include "shell/batch/handlers.h"

namespace crvn {

namespace {

// The printed text starts one character after the command name, so "ECHO."
// prints an empty line and blanks after the first are kept.
std::string_view EchoText() {
  std::string_view text = CurrentArgumentText();
  return text.empty() ? text : text.substr(1);
}

bool EndsWithErr(const char* name) {
  std::string_view n(name);
  return n.size() >= 3 && EqualsNoCase(n.substr(n.size() - 3), "ERR");
}

}  // namespace

int CmdEcho(int argc, char** argv) {
  const bool toError = EndsWithErr(argv[0]);
  const std::string_view text = EchoText();
  if (!toError) {
    if (argc < 2) {
      PrintOut("ECHO is %s\n", CurrentEchoState() ? "ON" : "OFF");
      return 0;
    }
    const int onOff = ParseOnOff(text);
    if (onOff >= 0) {
      const bool on = onOff == 1;
      if (BatchFrame* frame = CurrentBatchFrame()) {
        frame->echo = on ? (frame->echo | 1) : (frame->echo & ~1);
      } else {
        gInteractiveEcho = on ? 1 : 0;
      }
      return 0;
    }
  }
  std::string line(text);
  line += '\n';
  WriteHandle(toError ? kStdErr : kStdOut, line);
  return 0;
}

int CmdEchoS(int argc, char** argv) {
  if (argc < 2) return 0;
  WriteHandle(EndsWithErr(argv[0]) ? kStdErr : kStdOut, EchoText());
  return 0;
}

}  // namespace crvn
