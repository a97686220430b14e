#pragma once
// Loading the window front end. The window lives in a separate module
// (libcrvnqt.so beside the executable) so that a shell without a window never
// pays for the toolkit; the module takes the shell's functions from the
// executable.

#include <string>

namespace crvn {

class FrontEnd;
class ScreenClient;

struct WindowFrontEnd {
  FrontEnd* frontEnd = nullptr;
  ScreenClient* screenClient = nullptr;
  // Why there is none: the module could not be loaded, or no display.
  std::string failure;
};

// Loads the module and opens the window.
WindowFrontEnd LoadWindowFrontEnd(int* argc, char** argv);

}  // namespace crvn
