#pragma once
// The handlers of the internal commands that draw on the screen and choose its code page. The
// command table (shell/interp/commands.cpp) names them.

namespace crvn {

int CmdChcp(int argc, char** argv);
int CmdCls(int argc, char** argv);
int CmdColor(int argc, char** argv);
int CmdScreen(int argc, char** argv);
int CmdScrput(int argc, char** argv);    // SCRPUT, VSCRPUT
int CmdDrawLine(int argc, char** argv);  // DRAWHLINE, DRAWVLINE
int CmdDrawBox(int argc, char** argv);

}  // namespace crvn
