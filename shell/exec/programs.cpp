/*
 * Finds programs, starts them as children and waits for them while the front end keeps running.
 * RunProgram serves typed commands and reports a failed start, while RunHelperProgram stays silent
 * and leaves the failure to its caller; both end in WaitForChildEnd. A break leaves that wait as
 * an exception, so each holds a ChildGuard once the child is started. An empty path from
 * FindProgram stands for a program that is missing and for programs being switched off.
 */
#include "shell/exec/programs.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"

namespace crvn {

bool gProgramsAllowed = true;

std::string FindProgram(std::string_view name) {
  if (!gProgramsAllowed) return {};
  const std::string path = GetEnvironmentValue("PATH").value_or("");
  return platform::FindExecutable(std::string(name), path);
}

// The tail a "b c"d "" gives three words: a, then b cd, then an empty one, since a word is stored
// even if only quotes made it up. A quote left open runs to the end of the tail.
std::vector<std::string> SplitProgramArguments(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < tail.size() && (quoted || !IsBlank(tail[i])); ++i) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        word += tail[i];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// ChildEnded is asked before each wait, so a child that is already gone costs no wait; it also
// fills in the code.
int WaitForChildEnd(platform::Child& child) {
  int code = 0;
  while (!platform::ChildEnded(child, code)) {
    const int handle = platform::ChildEndHandle(child);
    if (handle >= 0) {
      ActiveFrontEnd().WaitForHandle(handle);
    } else {
      // A kernel without pidfds: look again shortly.
      PumpMessages(false);
      platform::SleepMilliseconds(5);
    }
  }
  ActiveFrontEnd().ShowProgramOutput();
  return code;
}

namespace {
// Kills and reaps a child that a break leaves behind.
struct ChildGuard {
  platform::Child& child;
  ~ChildGuard() {
    if (child.pid > 0) {
      platform::KillChildGroup(child);
      platform::ReapChild(child);
    }
  }
};
}  // namespace

int RunProgram(const std::string& path, std::string_view typedName, std::string_view tail) {
  platform::ChildStart start;
  start.program = path;
  start.arguments = SplitProgramArguments(tail);
  start.arguments.insert(start.arguments.begin(), std::string(typedName));
  start.environment = ChildEnvironment();
  // A shell that runs a pipe's right side is killed as a group: its programs
  // stay in that group.
  start.ownGroup = !gShell.pipeRightSide;
  if (platform::IsTerminal(kStdIn)) start.terminal = kStdIn;
  platform::Child child;
  if (!platform::StartChild(start, child))
    return ReportError(platform::Os2ErrorFromErrno(errno), path);
  const bool hadTerminal = child.terminal >= 0;
  // Declared after child, so it is destroyed first and its reference is still valid then.
  ChildGuard guard{child};
  const int code = WaitForChildEnd(child);
  // Ctrl+C at the terminal went to the program alone: the shell breaks too.
  if (hadTerminal && code == 128 + platform::kInterruptSignal) HandleCtrlC();
  return code;
}

int RunHelperProgram(const std::vector<std::string>& arguments, int input, int output, int error) {
  if (arguments.empty()) return -1;
  platform::ChildStart start;
  // Only the file to start comes from PATH: the program still gets the name as given for its
  // argv[0].
  start.program = FindProgram(arguments[0]);
  if (start.program.empty()) return -1;
  start.arguments = arguments;
  start.environment = ChildEnvironment();
  start.standard[0] = input;
  start.standard[1] = output;
  start.standard[2] = error;
  platform::Child child;
  if (!platform::StartChild(start, child)) return -1;
  ChildGuard guard{child};
  return WaitForChildEnd(child);
}

}  // namespace crvn
