// A view onto the screen: the left column, the selection, and the screen's
// reports passed on to the display.

#include "shell/console/screen_view.h"

#include <algorithm>

namespace crvn {

ScreenView::ScreenView(ScreenBuffer& screen, ScreenClient& display)
    : screen_(screen), display_(display) {}

// Width 80 with 60 columns shown gives 20; a window as wide as the lines or wider gives 0, so it
// has no sideways travel.
int ScreenView::LastLeftColumn() const { return std::max(0, screen_.Width() - VisibleColumns()); }

bool ScreenView::CursorShown() const {
  return screen_.CursorShown() && ColumnShown(screen_.CursorColumn());
}

// ---- Scrolling -------------------------------------------------------------------

void ScreenView::Scroll(ScrollAxis axis, ScrollAction action, int position) {
  if (axis == ScrollAxis::Vertical) return screen_.ScrollRows(action, position);
  if (!screen_.EnsureStore()) return;
  // A page is half the columns shown, so part of the old view stays in sight; the minimum of 1
  // keeps a one-column window moving.
  const int page = std::max(VisibleColumns() / 2, 1);
  const int target =
      std::clamp(ScrollTarget(action, leftColumn_, page, position), 0, LastLeftColumn());
  if (target == leftColumn_) return;
  leftColumn_ = target;
  ReportMove();
}

// The cursor is reported again although it has not moved in the store, because the new left column
// can bring it into view or take it out.
void ScreenView::ReportMove() {
  display_.ViewChanged(TopRow());
  display_.ScrollRangeChanged(TopRow(), screen_.CursorRow());
  // While updates are deferred the display still learns the new position, but the cursor report
  // and the flush are held back.
  if (screen_.UpdatesDeferred()) return;
  display_.CursorChanged(CursorShown(), screen_.CursorRow(), screen_.CursorColumn());
  display_.Flush();
}

// Pulls the left column back into range after a width change and returns whether it moved. The
// display is not told from here.
bool ScreenView::ColumnsChanged() {
  const int before = leftColumn_;
  leftColumn_ = std::clamp(leftColumn_, 0, LastLeftColumn());
  return leftColumn_ != before;
}

// ---- The selection ---------------------------------------------------------------

void ScreenView::SetSelection(ScreenPoint start, ScreenPoint end) {
  // One negative coordinate clears both ends, which lets HasSelection test the start row alone.
  if (std::min({start.row, start.column, end.row, end.column}) < 0) return ClearSelection();
  selectionStart_ = start;
  selectionEnd_ = end;
}

std::vector<std::u32string> ScreenView::SelectedLines() const {
  std::vector<std::u32string> lines;
  if (!HasSelection()) return lines;
  // The ends may come in either order. From (2,5) to (4,3) the loop takes row 2 from column 5, all
  // of row 3 and columns 0 to 2 of row 4.
  const ScreenPoint start = std::min(selectionStart_, selectionEnd_);
  const ScreenPoint end = std::max(selectionStart_, selectionEnd_);
  if (!(start < end)) return lines;
  // A line is taken while its first cell is before the end: an end at a
  // line's first column leaves that line out.
  for (int r = start.row; ScreenPoint{r, 0} < end; ++r) {
    const ScreenRowView row = screen_.Row(r);
    if (row.text == nullptr) break;
    const int from = r == start.row ? start.column : 0;
    // A mark can reach past a line's text; such a line is cut at its length and may add an empty
    // string.
    const int to = r == end.row ? std::min(row.length, end.column) : row.length;
    std::u32string& line = lines.emplace_back();
    // A wide character is taken whole, its second cell left out.
    for (int c = from; c < to; ++c) {
      if (row.text[c] != kWideContinuation) {
        // A range that begins on a wide character's second cell takes the character from the cell
        // before. Further along the row, the first cell has already added it.
        line += row.text[c];
      } else if (c == from && c > 0) {
        line += row.text[c - 1];
      }
    }
  }
  return lines;
}

void ScreenView::LinesDiscarded(int lines) {
  if (!HasSelection()) return;
  // With 3 lines discarded, a selection on rows 5 to 7 moves to 2 to 4, while one that begins on
  // row 2 is cleared.
  if (std::min(selectionStart_.row, selectionEnd_.row) < lines) return ClearSelection();
  selectionStart_.row -= lines;
  selectionEnd_.row -= lines;
}

void ScreenView::LinesDropped(int lastRow) {
  if (std::max(selectionStart_.row, selectionEnd_.row) > lastRow) ClearSelection();
}

void ScreenView::StoreReset() {
  leftColumn_ = 0;
  ClearSelection();
}

// ---- The screen's reports, passed on -----------------------------------------------

void ScreenView::RowsChanged(int firstRow, int lastRow, int firstColumn) {
  display_.RowsChanged(firstRow, lastRow, firstColumn);
}

void ScreenView::ViewChanged(int topRow) { display_.ViewChanged(topRow); }

void ScreenView::ScrollRangeChanged(int topRow, int cursorRow) {
  display_.ScrollRangeChanged(topRow, cursorRow);
}

void ScreenView::CursorChanged(bool shown, int row, int column) {
  display_.CursorChanged(shown && ColumnShown(column), row, column);
}

void ScreenView::CellsWritten(int screenRow, int column, int count) {
  display_.CellsWritten(screenRow, column, count);
}

// The view resets its own state before passing the report on, so a display that reads it back
// finds column 0 and nothing marked.
void ScreenView::Cleared(bool keptScrollBack) {
  leftColumn_ = 0;
  ClearSelection();
  display_.Cleared(keptScrollBack);
}

void ScreenView::Bell() { display_.Bell(); }

void ScreenView::Flush() { display_.Flush(); }

void ScreenView::WaitWhilePaused() { display_.WaitWhilePaused(); }

}  // namespace crvn
