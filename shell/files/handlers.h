#pragma once
// The handlers of the internal commands that walk directories (GLOBAL), hide
// files for a command (EXCEPT), copy files and input to the output (TYPE,
// Y, TEE), show or change files' attributes and stamps (ATTRIB, TOUCH), list
// and find them (DIR, TREE, FFIND), delete and rename them (DEL, RENAME) and
// describe them (DESCRIBE), and change, make and remove directories (CD, CDD,
// MD, RD, PUSHD, POPD, DIRS). The command table (shell/interp/commands.cpp)
// names them.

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
// DEL and ERASE (del.cpp).
int CmdDel(int argc, char** argv);
// RENAME and REN (rename.cpp).
int CmdRename(int argc, char** argv);
// DESCRIBE (describe.cpp).
int CmdDescribe(int argc, char** argv);
// MOVE (move.cpp).
int CmdMove(int argc, char** argv);
// CD and CHDIR, CDD, MD and MKDIR, RD and RMDIR, PUSHD, POPD and DIRS
// (navigation.cpp).
int CmdCd(int argc, char** argv);
int CmdCdd(int argc, char** argv);
int CmdMd(int argc, char** argv);
int CmdRd(int argc, char** argv);
int CmdPushd(int argc, char** argv);
int CmdPopd(int argc, char** argv);
int CmdDirs(int argc, char** argv);
// A directory name typed alone as a command (argv[1]): changes to it,
// recording the directory left, never through the index.
int CmdChangeToDirectory(int argc, char** argv);

// FFIND (ffind_command.cpp).
int CmdFfind(int argc, char** argv);

// VOL, FREE, MEMORY, VERIFY, PATH, DPATH and PROMPT.
int CmdVol(int argc, char** argv);
int CmdFree(int argc, char** argv);
int CmdMemory(int argc, char** argv);
int CmdVerify(int argc, char** argv);
int CmdPath(int argc, char** argv);
int CmdDpath(int argc, char** argv);
int CmdPrompt(int argc, char** argv);

}  // namespace crvn
