#include "shell/console/pager.h"

#include <algorithm>

#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/state.h"
#include "shell/base/text.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr std::string_view kPause = "Press ESC to quit or another key to continue...";
int gLines = 0;

// Counts a line; after a screenful (less the line of the question) asks for
// a key. Escape ends the listing as a break does; any other key clears the
// screen and the listing goes on.
bool CountLine() {
  if (!IsConsole(kStdOut)) return true;
  if (++gLines < ConsoleHeight() - 1) return true;
  gLines = 0;
  PutText(kPause);
  const int key = ActiveFrontEnd().ReadConsoleKey();
  if (key == 27 || key < 0) {
    PutText("\n");
    gShell.BreakState |= kBreakCtrlC;
    BreakUnwind();
  }
  ScreenClear(true);
  return true;
}

}  // namespace

ScreenPager::ScreenPager(bool clearFirst) {
  gLines = 0;
  if (clearFirst && IsConsole(kStdOut)) ScreenClear(true);
  gPagerCountLine = CountLine;
}

ScreenPager::~ScreenPager() { gPagerCountLine = nullptr; }

int PagedLinesLeft() {
  if (gPagerCountLine != CountLine || !IsConsole(kStdOut)) return 0;
  return std::max(ConsoleHeight() - 1 - gLines, 1);
}

}  // namespace crvn
