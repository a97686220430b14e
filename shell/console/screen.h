#pragma once
// The screen buffer: the console's scroll-back store and its one write path.
//
// Everything written to the console lands here: lines of cells (one Unicode
// character and one attribute byte each), the write position, the view onto
// the store and the text cursor. The buffer never paints: it tells its client
// (the window front end, or the plain front end's terminal) what changed,
// and the client pulls the cells it needs. It links no toolkit.
//
// Attributes: bits 0-3 foreground, 4-7 background (0 Black, 1 Blue, 2 Green,
// 3 Cyan, 4 Red, 5 Magenta, 6 Yellow, 7 White, +8 bright); 0 means the
// default colours. Screen row r is row (top row + r) of the store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

struct ScreenCell {
  char32_t character = U' ';
  uint8_t attribute = 0;
};

// ScreenWrite flags.
enum ScreenWriteFlag : int {
  kScreenMask = 1,  // show every character as `*`
  kScreenRaw = 2,   // no ANSI interpretation
};

enum class ScrollAxis { Vertical, Horizontal };
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Position };

// What the buffer reports. Rows are store rows (0 = the first line kept).
class ScreenClient {
 public:
  virtual ~ScreenClient() = default;
  // Rows first..last changed (from `firstColumn` on the first row).
  virtual void RowsChanged(int firstRow, int lastRow, int firstColumn) = 0;
  // The view moved: its top row or its left column.
  virtual void ViewChanged(int topRow, int leftColumn) = 0;
  // The vertical range: rows 0 to cursorRow, the view at topRow.
  virtual void ScrollRangeChanged(int topRow, int cursorRow) = 0;
  // The cursor's place and whether it is shown.
  virtual void CursorChanged(bool shown, int row, int column) = 0;
  // A positioned write (ScreenWriteAt) changed `count` cells from screen row,
  // column on (wrapping at the width): a terminal client writes them out. A
  // pure move comes as a write of 0 cells at the new place.
  virtual void CellsWritten(int screenRow, int column, int count) = 0;
  // The screen was cleared.
  virtual void Cleared(bool keptScrollBack) = 0;
  // BEL was written.
  virtual void Bell() = 0;
  // Repaint what changed now (updates are not deferred).
  virtual void Flush() = 0;
  // While output is paused the writer waits here (the message pump runs).
  virtual void WaitWhilePaused() = 0;
};

// Code pages the write path decodes: 1208 is UTF-8 (the default).
enum CodePage : int { kCodePageUtf8 = 1208, kCodePage437 = 437, kCodePage850 = 850 };
// The Unicode character of a byte of a single-byte code page, and back (for
// the box-drawing characters read back from cells); -1 when there is none.
char32_t CodePageToUnicode(int codePage, uint8_t byte);
int UnicodeToCodePage(int codePage, char32_t character);
int CurrentCodePage();
// false when the code page is not supported.
bool SetCodePage(int codePage);

// The one screen buffer of the shell.
class ScreenBuffer;
ScreenBuffer& TheScreen();
void SetScreenClient(ScreenClient* client);

// The design's operations on the one buffer. Text is bytes in the current
// code page; attribute -1 leaves cell attributes as they are.
void ScreenWrite(std::string_view text, int attribute, int flags);
void ScreenWriteAt(int row, int column, std::u32string_view text, int count, int attribute);
void ScreenGotoXY(int row, int column);
void ScreenGetXY(int& row, int& column);
std::vector<ScreenCell> ScreenReadCells(int row, int column, int count);
void ScreenClear(bool keepScrollBack);
void ScreenFillRegion(int top, int left, int bottom, int right, int attribute);
void ScreenSetDefaultColors(int attribute);
void ScreenScrollView(ScrollAxis axis, ScrollAction action, int position);
// (Re)allocates the stores for `cells` cells and `columns` columns, keeping
// the contents as far as they fit. false when the memory cannot be had.
bool ScreenResize(size_t cells, int columns);
// The window's size in cells changed.
void ScreenSetWindowSize(int visibleColumns, int visibleRows);
// Deferred updates: while set, writes neither repaint nor move the cursor.
void ScreenDeferUpdates(bool defer);
// Output pause (Ctrl+S): writers wait while it is set.
void ScreenSetPaused(bool paused);
// Output paused (Ctrl+S, Pause): writers wait until a key ends it.
bool ScreenPaused();
// The text cursor.
void ScreenShowCursor();
void ScreenHideCursor();
void ScreenSetCursorShape(bool insert);
// The last visible screen row and the width in columns.
int ScreenLastVisibleRow();
// The attribute chosen by the last ANSI colour sequence, -1 when none.
int ScreenAnsiAttribute();
int ScreenWidth();

}  // namespace crvn
