#pragma once
// The handlers of the internal commands that change the options (SETDOS, OPTION). The command table
// (shell/interp/commands.cpp) names them.

namespace crvn {

int CmdSetdos(int argc, char** argv);
int CmdOption(int argc, char** argv);

}  // namespace crvn
