// EXIT and REM.

#include <cstdlib>

#include "shell/base/state.h"
#include "shell/interp/handlers.h"
#include "shell/interp/shell.h"

namespace crvn {

int CmdExit(int argc, char** argv) {
  if (argc > 1) gShell.ErrorLevel = static_cast<int32_t>(strtol(argv[1], nullptr, 10));
  ExitShell();
}

// REM's line is handled by line execution; as a command (and as ENDSWITCH)
// it does nothing.
int CmdRem(int, char**) { return 0; }

}  // namespace crvn
