#pragma once
// Programs the shell starts and waits for: finding them on PATH, their
// argument vectors, and waiting for their end while the pump runs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/child.h"

namespace crvn {

// Whether the shell may start programs (and child shells for pipes). The
// fuzz targets switch it off: a fuzzed line must never run a program.
extern bool gProgramsAllowed;

// The executable file `name` names: a path as it stands, else found in the
// directories of the environment's PATH. Empty when there is none.
std::string FindProgram(std::string_view name);

// Splits a command tail into a program's arguments: words end at blanks,
// double quotes group blanks into a word and are removed.
std::vector<std::string> SplitProgramArguments(std::string_view tail);

// Waits for the child's end with the pump running (a break throws, and the
// caller's unwinding kills the child); returns its exit code.
int WaitForChildEnd(platform::Child& child);

// Runs an external program found at `path` with the arguments of `tail`
// (argv[0] is `typedName`), waits for it and returns its exit code. A program
// that Ctrl+C ended at the terminal ends in a break of the shell too.
int RunProgram(const std::string& path, std::string_view typedName, std::string_view tail);

// Starts arguments[0] (a path) with `environment`, in a process group of its
// own, and waits for its end with the pump running; its exit code, or 2
// after reporting why it could not start.
int RunProgramWaiting(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment);

// A program that draws windows of its own (it needs a window-system
// library, or is a .desktop file).
bool RunsWindowsOfItsOwn(const std::string& path);

// How the shell runs a program: in the console (text programs), in a
// terminal window of its own (full-screen programs: the [TTYApps] section
// and the common editors and pagers), or as a program that draws windows of
// its own.
enum class ProgramKind { Text, FullScreen, WindowSystem };
ProgramKind ProgramKindOf(const std::string& path);

// Runs a helper program to its end with the shell's environment and the given
// standard handles (-1: the shell's own). Its exit code, or -1 with errno when
// it cannot be started.
int RunHelperProgram(const std::vector<std::string>& arguments, int input, int output, int error);

}  // namespace crvn
