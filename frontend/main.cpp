// crvnos2: the shell's program entry. The interpreter and the feature
// folders are libraries; this file chooses the front ends they run in.

#include "frontend/plain/plain_frontend.h"
#include "frontend/qt/loader.h"
#include "shell/base/frontend.h"
#include "shell/interp/install.h"
#include "shell/interp/shell.h"

int main(int argc, char** argv) {
  crvn::InstallInterpreter();
  crvn::SetFrontEnd(&crvn::PlainFrontEnd());
  crvn::FrontEnds frontEnds;
  frontEnds.plain = &crvn::PlainFrontEnd();
  frontEnds.plainScreen = &crvn::PlainScreenClient();
  frontEnds.openWindow = crvn::LoadWindowFrontEnd;
  return crvn::ShellMain(argc, argv, frontEnds);
}
