#include "frontend/qt/loader.h"

#include "platform/display.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/pty.h"
#include "shell/config/window_fonts.h"
#include "shell/console/keys.h"
#include "shell/console/popup.h"
#include "shell/console/selection.h"
#include "shell/vars/window_bars.h"

namespace crvn {

namespace {

constexpr const char* kModuleName = "libcrvnqt.so";

using CreateFunction = FrontEnd* (*)(int*, char**);
using ClientFunction = ScreenClient* (*)(FrontEnd*);

}  // namespace

// Functions only the window calls: referring to them here keeps them in the
// executable, whose symbols the module resolves against.
extern void* const gKeptForTheWindow[];
void* const gKeptForTheWindow[] = {reinterpret_cast<void*>(&KeyFromWindow),
                                   reinterpret_cast<void*>(&ClearKeyBuffer),
                                   reinterpret_cast<void*>(&platform::OpenConsolePty),
                                   reinterpret_cast<void*>(&platform::IsConsolePtyHandle),
                                   reinterpret_cast<void*>(&platform::ResizeConsolePty),
                                   reinterpret_cast<void*>(&platform::ReadConsolePty),
                                   reinterpret_cast<void*>(&platform::WriteConsolePty),
                                   reinterpret_cast<void*>(&platform::VersionOf),
                                   // the selection's rules (selection.cpp)
                                   reinterpret_cast<void*>(&CellAtPixel)};
// The popup's model, which the window drives (a reference to one of its
// members keeps all of them).
struct KeptPopupMembers {
  bool (PopupState::*handleKey)(int);
};
extern const KeptPopupMembers gKeptPopupForTheWindow;
const KeptPopupMembers gKeptPopupForTheWindow{&PopupState::HandleKey};
// The font sections and the data of the tool bar, the status bar and the
// printout (one function of each file keeps the file).
extern void* const gKeptBarsForTheWindow[];
void* const gKeptBarsForTheWindow[] = {reinterpret_cast<void*>(&OutlinePixels),
                                       reinterpret_cast<void*>(&PrintHeader)};

WindowFrontEnd LoadWindowFrontEnd(int* argc, char** argv) {
  WindowFrontEnd result;
  // Must come first: QApplication ends the process when it cannot connect to a display.
  if (!platform::DisplayReachable()) {
    result.failure = "cannot open a window: no display";
    return result;
  }
  const std::string path =
      platform::JoinPath(platform::DirectoryOf(platform::ExecutablePath()), kModuleName);
  void* module = platform::LoadModule(path);
  // Looked up by plain string and cast, so the linker checks neither name nor signature against
  // the module's definitions.
  const auto create =
      reinterpret_cast<CreateFunction>(platform::ModuleSymbol(module, "CrvnCreateWindowFrontEnd"));
  const auto client =
      reinterpret_cast<ClientFunction>(platform::ModuleSymbol(module, "CrvnWindowScreenClient"));
  if (!create || !client) {
    result.failure = "cannot load the window module " + path;
    return result;
  }
  result.frontEnd = create(argc, argv);
  if (!result.frontEnd) {
    result.failure = "cannot open a window: no display";
    return result;
  }
  // The module casts this pointer back to its own console class, so pass only what create
  // returned.
  result.screenClient = client(result.frontEnd);
  return result;
}

}  // namespace crvn
