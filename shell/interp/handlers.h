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
// The windows of other programs, the shell's own window and its title, the
// questions to the user (window_commands.cpp).
int CmdActivate(int argc, char** argv);
int CmdWindow(int argc, char** argv);
int CmdTitle(int argc, char** argv);
int CmdMsgbox(int argc, char** argv);
int CmdQuerybox(int argc, char** argv);
// The keyboard's locks, restarting the system, the versions (system_commands.cpp).
int CmdKeybd(int argc, char** argv);
int CmdReboot(int argc, char** argv);
int CmdVer(int argc, char** argv);

}  // namespace crvn
