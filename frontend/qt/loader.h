#pragma once
// Loading the window front end. The window lives in a separate module
// (libcrvnqt.so beside the executable) so that a shell without a window never
// pays for the toolkit; the module takes the shell's functions from the
// executable.

#include "shell/interp/shell.h"

namespace crvn {

// Loads the module and opens the window.
WindowFrontEnd LoadWindowFrontEnd(int* argc, char** argv);

}  // namespace crvn
