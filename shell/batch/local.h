#pragma once
// SETLOCAL and ENDLOCAL: what a batch frame saves and gives back.

#include <string>
#include <vector>

#include "shell/batch/batch.h"
#include "shell/stores/varlist.h"

namespace crvn {

struct LocalState {
  // The lists' entries (name=value) as they were.
  std::vector<std::string> environment;
  std::vector<std::string> aliases;
  std::string directory;
  // ParameterChar, EscapeChar, CommandSep, DecimalChar, ThousandsChar.
  unsigned char characters[5] = {};
};

// Gives back what SETLOCAL saved in `frame`; the result is that of changing
// back to the saved directory.
int EndLocal(BatchFrame& frame);

}  // namespace crvn
