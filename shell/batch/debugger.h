#pragma once
// The batch debugger that single-stepping shows before each batch command.

#include <string_view>

namespace crvn {

// Answers of the debugger.
enum DebuggerAnswer : int {
  kDebugTrace = 0,    // run, and ask again for the lines inside the command
  kDebugStep = 1,     // run without asking for the lines inside it
  kDebugJump = 2,     // skip the command and the rest of its line
  kDebugQuit = 6,     // close every batch file and end the line
  kDebugEscape = 10,  // switch single-stepping off and run
};

DebuggerAnswer AskBatchDebugger(std::string_view command);

}  // namespace crvn
