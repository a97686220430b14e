#pragma once
// The screen: the console's scroll-back store, its one write path, and what
// the front ends see of it.
//
// Data flow: bytes written to the console (ScreenWrite; the positioned writes
// come as cells) -> the screen model (screen_buffer.h: the store of cells,
// the write position, the cursor and the screen's top row) -> a view
// (screen_view.h: the columns shown and what is marked) -> the window's text
// area -> its painter. The model never paints: it reports each change
// through ScreenClient, and whoever hears it only records it; the painter
// pulls the cells it needs later. A window's view is the model's client and
// passes the reports on to the widget; the terminal front end is the model's
// client itself, as a terminal has nothing to scroll or mark. Nothing here
// links a toolkit.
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

// A wide character (East Asian scripts, most emoji) takes two cells, as on a
// terminal: the character in the first, this marker in the second. It is no
// Unicode character, so no text ever holds it. Read-back gives it as it is;
// whoever turns cells into text leaves it out (the character is in the cell
// before), and a positioned write given one after the wide character it
// follows skips it, so that cells read back can be written back.
constexpr char32_t kWideContinuation = 0x110000;

// ScreenWrite flags.
enum ScreenWriteFlag : int {
  kScreenMask = 1,  // show every character as `*`
  kScreenRaw = 2,   // no ANSI interpretation
};

enum class ScrollAxis { Vertical, Horizontal };
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Position };

class ScreenView;

// What the screen reports. Rows are store rows (0 = the first line kept).
class ScreenClient {
 public:
  virtual ~ScreenClient() = default;
  // Rows first..last changed (from `firstColumn` on the first row).
  virtual void RowsChanged(int firstRow, int lastRow, int firstColumn) = 0;
  // What is shown moved: the screen's top row (the write path followed the
  // cursor, old lines were discarded, the screen was cleared, resized or
  // scrolled), or a view's left column.
  virtual void ViewChanged(int topRow) = 0;
  // The vertical range: rows 0 to cursorRow, the view at topRow.
  virtual void ScrollRangeChanged(int topRow, int cursorRow) = 0;
  // The cursor's place and whether it is shown: visible and on one of the
  // screen's rows, and for a view's display also within its columns.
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

  // What a view keeps in step with the store; other clients need not listen.
  // The oldest `lines` lines left the store: every row moved up by as many.
  virtual void LinesDiscarded(int /*lines*/) {}
  // The lines after `lastRow` left the store.
  virtual void LinesDropped(int /*lastRow*/) {}
  // The store was allocated afresh: it holds no line.
  virtual void StoreReset() {}
  // The line width or the window's columns changed. true when what the
  // client shows moved because of it (a view's left column), so that the
  // change is reported as a move.
  virtual bool ColumnsChanged() { return false; }
  // The client as a view, when it is one.
  virtual ScreenView* AsView() { return nullptr; }
};

// The place a scroll action moves to from `current`, with pages of `page`
// (not yet clamped).
int ScrollTarget(ScrollAction action, int current, int page, int position);

// Code pages the write path decodes: 1208 is UTF-8 (the default).
enum CodePage : int { kCodePageUtf8 = 1208, kCodePage437 = 437, kCodePage850 = 850 };
// The Unicode character of a byte of a single-byte code page, and back (for
// the box-drawing characters read back from cells); -1 when there is none.
char32_t CodePageToUnicode(int codePage, uint8_t byte);
int UnicodeToCodePage(int codePage, char32_t character);
int CurrentCodePage();
// false when the code page is not supported.
bool SetCodePage(int codePage);

// The one screen buffer of the shell, with the option record's settings.
class ScreenBuffer;
ScreenBuffer& TheScreen();
void SetScreenClient(ScreenClient* client);
// The view the screen's client is (the window's), nullptr when it is none.
ScreenView* ShownScreenView();

// The screen operations on the one buffer. Text is bytes in the current
// code page; attribute -1 leaves cell attributes as they are.
void ScreenWrite(std::string_view text, int attribute, int flags);
void ScreenWriteAt(int row, int column, std::u32string_view text, int count, int attribute);
void ScreenGotoXY(int row, int column);
void ScreenGetXY(int& row, int& column);
std::vector<ScreenCell> ScreenReadCells(int row, int column, int count);
void ScreenClear(bool keepScrollBack);
void ScreenFillRegion(int top, int left, int bottom, int right, int attribute);
void ScreenSetDefaultColors(int attribute);
// Scrolls the shown view; without one only the screen's top row moves.
void ScreenScrollView(ScrollAxis axis, ScrollAction action, int position);
// (Re)allocates the stores for `cells` cells and `columns` columns, keeping
// the contents as far as they fit. false when the memory cannot be had.
bool ScreenResize(size_t cells, int columns);
// The window's size in cells changed.
void ScreenSetWindowSize(int visibleColumns, int visibleRows);
// The size of the terminal the screen mirrors (the terminal front end's):
// lines wrap at its width, as the terminal wraps them.
void ScreenSetTerminalSize(int columns, int rows);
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
