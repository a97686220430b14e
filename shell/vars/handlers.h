#pragma once
// The handlers of the internal commands that set variables and aliases, and show and set the date
// and time. The command table (shell/interp/commands.cpp) names them.

namespace crvn {

int CmdSet(int argc, char** argv);    // SET, ALIAS
int CmdUnset(int argc, char** argv);  // UNSET, UNALIAS
int CmdEset(int argc, char** argv);
int CmdShralias(int argc, char** argv);
int CmdHistory(int argc, char** argv);  // HISTORY, DIRHISTORY
int CmdLog(int argc, char** argv);
int CmdDate(int argc, char** argv);
int CmdTime(int argc, char** argv);
int CmdTimer(int argc, char** argv);

}  // namespace crvn
