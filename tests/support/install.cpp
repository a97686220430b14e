// Linked into every test, benchmark and fuzz program as an object of its own,
// so that it is always part of the program: before main runs, the
// interpreter is installed and the plain front end is in use, as the shell's
// own main does first.

#include "shell/interp/install.h"

#include "frontend/plain/plain_frontend.h"
#include "shell/base/frontend.h"

namespace {

[[maybe_unused]] const bool kInstalled = [] {
  crvn::InstallInterpreter();
  crvn::SetFrontEnd(&crvn::PlainFrontEnd());
  return true;
}();

}  // namespace
