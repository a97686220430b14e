// crvnos2: the shell's program entry. Everything lives in the core library.
#include "shell/interp/shell.h"

int main(int argc, char** argv) { return crvn::ShellMain(argc, argv); }
