#pragma once
// The handlers of the internal commands that walk directories (GLOBAL), hide
// files for a command (EXCEPT), copy files and input to the output (TYPE,
// Y, TEE), show or change files' attributes and stamps (ATTRIB, TOUCH) and
// list them (DIR, TREE). The command table (shell/interp/commands.cpp) names
// them.

namespace crvn {

int CmdGlobal(int argc, char** argv);
int CmdExcept(int argc, char** argv);
// TYPE, Y and TEE (type_commands.cpp).
int CmdType(int argc, char** argv);
int CmdY(int argc, char** argv);
int CmdTee(int argc, char** argv);
// ATTRIB (attrib.cpp).
int CmdAttrib(int argc, char** argv);
// TOUCH (touch.cpp).
int CmdTouch(int argc, char** argv);
// COPY (copy.cpp).
int CmdCopy(int argc, char** argv);
// DIR (dir.cpp).
int CmdDir(int argc, char** argv);
// TREE (tree.cpp).
int CmdTree(int argc, char** argv);

}  // namespace crvn
