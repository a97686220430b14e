#pragma once
// External commands: a command word that names no internal command is
// searched as a file (SearchExecutable) and run by what its kind asks for:
// batch files by the shell's own interpreter, a .cmd file that names its
// processor (EXTPROC) by that processor, a file with an associated
// extension by the associated program, anything else as a program. A word
// that names nothing goes to the alias UNKNOWN_CMD when there is one.

#include <string>

namespace crvn {

// Runs `command` (its first word names the file). `silent`: the command was
// typed with a leading '@', so CMDLINE is removed instead of set. Returns
// the command's result; a program's exit code becomes ErrorLevel.
int RunExternalCommand(std::string& command, bool silent);

}  // namespace crvn
