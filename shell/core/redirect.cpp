#include "shell/core/redirect.h"

#include "shell/batch/batch.h"
#include "shell/core/output.h"
#include "shell/core/state.h"

namespace crvn {

// Redirection operators are not yet interpreted: the text stays in the
// command. A pipe cannot be started yet, which is reported, never faked.
int ApplyRedirection(std::string&, RedirectionContext&) { return 0; }

int StartPipe(RedirectionContext&, std::string_view) {
  PrintErr("%sPipes are not available in this version of the shell\n", BatchPositionPrefix());
  gShell.LastCommandResult = gShell.LastCommandResultCopy = 2;
  return 2;
}

void RestoreRedirection(RedirectionContext& context, int&) { context.Clear(); }

bool HandBackToPipeParent(std::string_view) { return false; }

}  // namespace crvn
