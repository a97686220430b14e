#include "shell/batch/debugger.h"

namespace crvn {

// The debugger is a dialog of the shell's window; without it a step runs.
DebuggerAnswer AskBatchDebugger(std::string_view) { return kDebugTrace; }

}  // namespace crvn
