#pragma once
// The handlers of the internal commands, by the module that owns them. The
// command table (commands.cpp) is the only place that names them all.

namespace crvn {

// shell/core
int ListCommands(int argc, char** argv);  // ?
[[noreturn]] int CmdExit(int argc, char** argv);
int CmdRem(int argc, char** argv);  // also ENDSWITCH
int NotAvailableYet(int argc, char** argv);

// shell/batch
int CmdEcho(int argc, char** argv);   // ECHO, ECHOERR
int CmdEchoS(int argc, char** argv);  // ECHOS, ECHOSERR
int CmdGoto(int argc, char** argv);
int CmdGosub(int argc, char** argv);
int CmdReturn(int argc, char** argv);
int CmdCall(int argc, char** argv);
int CmdQuit(int argc, char** argv);  // QUIT, CANCEL
int CmdShift(int argc, char** argv);
int CmdLoadbtm(int argc, char** argv);
int CmdOn(int argc, char** argv);
int CmdSetlocal(int argc, char** argv);
int CmdIf(int argc, char** argv);  // IF, IFF
int CmdDo(int argc, char** argv);
int CmdFor(int argc, char** argv);
int CmdSwitch(int argc, char** argv);
int CmdCase(int argc, char** argv);  // CASE, DEFAULT
int CmdEndlocal(int argc, char** argv);
int CmdText(int argc, char** argv);
int CmdPause(int argc, char** argv);
int CmdBeep(int argc, char** argv);
int CmdDelay(int argc, char** argv);
int CmdInkey(int argc, char** argv);  // INKEY, INPUT

// shell/stores
int CmdSet(int argc, char** argv);    // SET, ALIAS
int CmdUnset(int argc, char** argv);  // UNSET, UNALIAS
int CmdEset(int argc, char** argv);
int CmdShralias(int argc, char** argv);

// shell/files
int CmdGlobal(int argc, char** argv);
int CmdExcept(int argc, char** argv);

// shell/console (CHCP)
int CmdChcp(int argc, char** argv);

// shell/config
int CmdSetdos(int argc, char** argv);
int CmdOption(int argc, char** argv);

// shell/vars
int CmdDate(int argc, char** argv);
int CmdTime(int argc, char** argv);
int CmdTimer(int argc, char** argv);

// shell/console
int CmdCls(int argc, char** argv);
int CmdColor(int argc, char** argv);
int CmdScreen(int argc, char** argv);
int CmdScrput(int argc, char** argv);    // SCRPUT, VSCRPUT
int CmdDrawLine(int argc, char** argv);  // DRAWHLINE, DRAWVLINE
int CmdDrawBox(int argc, char** argv);

}  // namespace crvn
