#include "shell/base/state.h"

namespace crvn {

ShellState gShell;

}  // namespace crvn
