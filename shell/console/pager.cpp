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

// The lines of a page: a screenful less the rows of the question, which
// wraps on a narrow window (two rows at 40 columns).
int PageLength() {
  const int width = std::max(ConsoleWidth(), 1);
  const int questionRows = (static_cast<int>(kPause.size()) + width - 1) / width;
  return std::max(ConsoleHeight() - questionRows, 1);
}

// Counts a line; after a page asks for a key. Escape ends the listing as a
// break does; any other key clears the screen and the listing goes on.
bool CountLine() {
  if (!IsConsole(kStdOut)) return true;
  if (++gLines < PageLength()) return true;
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
  return std::max(PageLength() - gLines, 1);
}

}  // namespace crvn
