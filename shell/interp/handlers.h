#pragma once
// The handlers of the internal commands that the interpreter owns; each
// feature folder declares its own in its handlers.h. The command table
// (commands.cpp) is the only place that names them all.

namespace crvn {

int ListCommands(int argc, char** argv);  // ?
[[noreturn]] int CmdExit(int argc, char** argv);
int CmdRem(int argc, char** argv);  // also ENDSWITCH
int NotAvailableYet(int argc, char** argv);
int CmdStart(int argc, char** argv);
int CmdDetach(int argc, char** argv);
int CmdHelp(int argc, char** argv);

}  // namespace crvn
