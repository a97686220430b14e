#include "shell/core/pager.h"

#include "shell/core/frontend.h"
#include "shell/core/output.h"
#include "shell/core/text.h"

namespace crvn {

namespace {

constexpr std::string_view kPause = "Press any key when ready...";
int gLines = 0;

// Counts a line; after a screenful (less the line of the question) asks for
// a key. Escape stops the listing.
bool CountLine() {
  if (!IsConsole(kStdOut)) return true;
  if (++gLines < ConsoleHeight() - 1) return true;
  gLines = 0;
  PutText(kPause);
  const int key = ActiveFrontEnd().ReadConsoleKey();
  PutText("\r" + std::string(kPause.size(), ' ') + "\r");
  return key != 27 && key >= 0;
}

}  // namespace

ScreenPager::ScreenPager(bool clearFirst) {
  gLines = 0;
  if (clearFirst && IsConsole(kStdOut)) PutText("\x1b[2J\x1b[H");
  gPagerCountLine = CountLine;
}

ScreenPager::~ScreenPager() { gPagerCountLine = nullptr; }

}  // namespace crvn
