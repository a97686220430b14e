// CHCP: shows or changes the code page the console decodes.

#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/console/handlers.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {
// CHCP's listing only; SetCodePage decides by itself what it accepts, so a new page must be added
// in both.
constexpr int kCodePages[] = {kCodePageUtf8, kCodePage437, kCodePage850};
}  // namespace

int CmdChcp(int argc, char** argv) {
  if (argc < 2) {
    std::string prepared;
    for (int page : kCodePages)
      if (page != CurrentCodePage()) prepared += " " + std::to_string(page);
    PrintOut("Active code page: %u\nPrepared code pages: %s\n", CurrentCodePage(), prepared);
    return 0;
  }
  char* end = nullptr;
  const long page = strtol(argv[1], &end, 10);
  // Without digits strtol leaves `end` at the argument's start. SetCodePage refuses a page it has
  // no support for and keeps the current one.
  if (end == argv[1] || !SetCodePage(static_cast<int>(page)))
    return ReportError(platform::kErrorInvalidParameter, argv[1]);
  return 0;
}

}  // namespace crvn
