#pragma once
// The shell's environment as the rest of the shell reads and changes it: the
// environment VarList plus the BeginLIBPATH and EndLIBPATH pseudo-variables.

#include <optional>
#include <string>
#include <string_view>

#include "shell/stores/varlist.h"

namespace crvn {

// The value of an environment variable (names compare without case).
std::optional<std::string> GetEnvironmentValue(std::string_view name);
// SetVar for an environment list: BeginLIBPATH and EndLIBPATH go to the
// library path, everything else into `list`.
int SetEnvironmentVariable(std::string_view text, VarList& list);

}  // namespace crvn
