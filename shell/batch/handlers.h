#pragma once
// The handlers of the internal commands that run batch files and their control flow, and read keys
// and lines. The command table (shell/interp/commands.cpp) names them.

namespace crvn {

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
int CmdEndlocal(int argc, char** argv);
int CmdIf(int argc, char** argv);  // IF, IFF
int CmdDo(int argc, char** argv);
int CmdFor(int argc, char** argv);
int CmdSwitch(int argc, char** argv);
int CmdCase(int argc, char** argv);  // CASE, DEFAULT
int CmdText(int argc, char** argv);
int CmdPause(int argc, char** argv);
int CmdBeep(int argc, char** argv);
int CmdDelay(int argc, char** argv);
int CmdInkey(int argc, char** argv);  // INKEY, INPUT

}  // namespace crvn
