#pragma once
// The handlers of the internal commands that walk directories (GLOBAL) and hide files for a command
// (EXCEPT). The command table (shell/interp/commands.cpp) names them.

namespace crvn {

int CmdGlobal(int argc, char** argv);
int CmdExcept(int argc, char** argv);

}  // namespace crvn
