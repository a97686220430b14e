#pragma once
// A view onto the screen: what a window shows of the store, and what is
// marked in it.
//
// Data flow: bytes -> the screen model (screen_buffer.h) -> this view -> the
// window's text area -> its painter. The view is the model's client: it
// keeps its own state in step with each report and passes the report on to
// its display (the widget), with the cursor counted as hidden while it is
// outside the columns shown. The display only records what it is told and
// repaints on a timer, pulling from the view the rows shown, the left
// column, the marked cells and the cursor.
//
// What stays with the model: the screen's top row. Screen row r is store row
// (top row + r) for positioned writes, moves, the ANSI interpreter and
// read-back, and the top row is also the first row the window shows, so a
// window scrolled back moves where those land, and the next write brings it
// back to the cursor. Keeping a separate "shown" row would change that, so
// the top row is the model's: it moves it as the write path follows the
// cursor and reports ViewChanged, and the view's vertical scrolling is a
// request to the model (ScrollRows). The view owns what no write depends
// on: the left column, the selection, and whether the cursor is within the
// columns shown.
//
// The selection is held in store rows and columns, so writes that lengthen
// lines do not disturb it; it moves up with the rows when the store discards
// its oldest lines, and is dropped when lines it reaches leave the store or
// the screen is cleared.

#include <compare>
#include <string>
#include <vector>

#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"

namespace crvn {

// A cell's place in the store.
struct ScreenPoint {
  int row = 0, column = 0;
  auto operator<=>(const ScreenPoint&) const = default;
};

class ScreenView final : public ScreenClient {
 public:
  // Shows `screen` on `display`, which hears the screen's reports through
  // the view and the view's own moves.
  ScreenView(ScreenBuffer& screen, ScreenClient& display);
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;

  ScreenBuffer& Screen() const { return screen_; }

  // What is shown: screen rows 0 to LastVisibleRow(), which are store rows
  // from TopRow() on, and VisibleColumns() columns from LeftColumn() on.
  int TopRow() const { return screen_.TopRow(); }
  int LeftColumn() const { return leftColumn_; }
  int LastVisibleRow() const { return screen_.LastVisibleRow(); }
  int VisibleColumns() const { return screen_.VisibleColumns(); }
  ScreenRowView ShownRow(int screenRow) const { return screen_.Row(TopRow() + screenRow); }
  // How far the view scrolls: the top row up to the cursor's row, the left
  // column up to where the line's last column is at the right edge.
  int LastTopRow() const { return screen_.CursorRow(); }
  int LastLeftColumn() const;
  // The cursor is visible, on a row shown and within the columns shown.
  bool CursorShown() const;

  // The user's scrolling: vertically the screen's top row moves (with it the
  // rows positioned writes address), sideways the left column.
  void Scroll(ScrollAxis axis, ScrollAction action, int position);

  // The marked cells: from `start` up to `end`. A negative place marks
  // nothing.
  void SetSelection(ScreenPoint start, ScreenPoint end);
  void ClearSelection() { selectionStart_ = selectionEnd_ = {-1, -1}; }
  bool HasSelection() const { return selectionStart_.row >= 0; }
  ScreenPoint SelectionStart() const { return selectionStart_; }
  ScreenPoint SelectionEnd() const { return selectionEnd_; }
  // The cell is painted as marked: at or after the start and before the end
  // (a selection whose end comes first paints nothing).
  bool Selected(int row, int column) const {
    const ScreenPoint cell{row, column};
    return HasSelection() && cell >= selectionStart_ && cell < selectionEnd_;
  }
  // The marked text from whichever end comes first, a string for each line
  // it spans.
  std::vector<std::u32string> SelectedLines() const;

  // ScreenClient: the screen's reports.
  void RowsChanged(int firstRow, int lastRow, int firstColumn) override;
  void ViewChanged(int topRow) override;
  void ScrollRangeChanged(int topRow, int cursorRow) override;
  void CursorChanged(bool shown, int row, int column) override;
  void CellsWritten(int screenRow, int column, int count) override;
  void Cleared(bool keptScrollBack) override;
  void Bell() override;
  void Flush() override;
  void WaitWhilePaused() override;
  void LinesDiscarded(int lines) override;
  void LinesDropped(int lastRow) override;
  void StoreReset() override;
  bool ColumnsChanged() override;
  ScreenView* AsView() override { return this; }

 private:
  bool ColumnShown(int column) const {
    return column >= leftColumn_ && column < leftColumn_ + VisibleColumns();
  }
  // Tells the display that the view moved sideways, as the screen reports
  // a move of its own.
  void ReportMove();

  ScreenBuffer& screen_;
  ScreenClient& display_;
  int leftColumn_ = 0;
  ScreenPoint selectionStart_{-1, -1}, selectionEnd_{-1, -1};
};

}  // namespace crvn
