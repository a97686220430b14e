/*
 * Hands the lower layers their callbacks for running lines and for testing or switching internal
 * commands, whose on/off state is one flag bit in the command table.
 */
#include "shell/interp/install.h"

#include "shell/base/brk.h"
#include "shell/base/interpreter.h"
#include "shell/batch/batch.h"
#include "shell/console/screen.h"
#include "shell/editor/editor.h"
#include "shell/interp/commands.h"
#include "shell/interp/execute.h"
#include "shell/interp/function_calls.h"

namespace crvn {

namespace {

bool IsEnabledInternalCommand(std::string_view text) { return LookupCommand(text) >= 0; }

bool EnableInternal(std::string_view text, bool enabled) {
  // Passes true, unlike the test above: a row already disabled must still be found to be enabled
  // again.
  const int row = LookupCommand(text, true);
  if (row < 0) return false;
  const uint32_t flags = CommandFlags(row);
  // Changes kDisabled alone, so repeating a call alters nothing.
  SetCommandFlags(row, enabled ? (flags & ~kDisabled) : (flags | kDisabled));
  return true;
}

}  // namespace

void InstallInterpreter() {
  SetInterpreterCalls({ExecuteLineInInterpreter, IsEnabledInternalCommand, EnableInternal,
                       ExecuteNestedLineInInterpreter, CaptureLineOutputInInterpreter});
  InstallFunctionServices();
  InstallBatchContext();
  SetOutputHoldRelease([] { ScreenSetPaused(false); });
  InstallCommandLineEditor();
}

}  // namespace crvn
