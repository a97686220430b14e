#pragma once
// The screen model: the store, its write path and the screen's top row.
//
// Data flow: console output (the shell's own, a captured program's, the line
// editor's echo) arrives as bytes at Write, is decoded from the current code
// page, runs through the ANSI interpreter and the control characters, and
// lands in two parallel arrays of cells: the characters and their attribute
// bytes. The arrays hold the lines one after the other, each ended by a NUL
// cell, after two leading NULs; cells after the last line are 0. The model
// tells its client of every change through ScreenClient; the client (a
// window's ScreenView, or the terminal front end) reads rows back with Row.
//
// Rows count lines from the first line kept (store rows). The screen is the
// window-sized part of the store from the top row on: screen row r is store
// row TopRow() + r for positioned writes, moves and read-back, and the top
// row is also the first row a window shows, so it is the model's (see
// screen_view.h). The write path moves it to keep the cursor on the screen.
//
// The client may run the message pump (and so cause more writes) only from
// Flush and WaitWhilePaused, which come when the buffer is consistent; the
// other notifications arrive in the middle of an operation and must only
// record what they are told.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/console/codepage.h"
#include "shell/console/screen.h"

namespace crvn {

// The options the screen reads, as its owner hands them over (the shell's
// screen takes them from the option record: screen.cpp). The defaults are
// the options' defaults.
struct ScreenSettings {
  // TabStops: a TAB's blanks end where the column ANDed with tabStops - 1
  // is 0 (0 counts as 8).
  uint32_t tabStops = 8;
  // ScreenBufSize and ScreenColumns: the store's cells and the narrowest
  // line width, taken when the store is first allocated.
  size_t storeCells = 200000;
  int screenColumns = 80;
  // ANSI: escape sequences in written text are acted on.
  bool ansi = true;
  // ScrollLines: how far the screen jumps when it follows the cursor.
  int scrollLines = 2;
  // StdColors: the default colours (0: the desktop's), and where an ANSI
  // colour sequence starts from.
  uint8_t stdColors = 0;
  // EditMode: the line editor inserts unless its toggle says otherwise.
  bool insertMode = true;
  // CursorIns and CursorOver: the bar's width in percent of a cell.
  int cursorInsert = 15, cursorOverstrike = 100;

  bool operator==(const ScreenSettings&) const = default;
};

// One line of the store as the painter reads it.
struct ScreenRowView {
  const char32_t* text = nullptr;
  const uint8_t* attributes = nullptr;
  int length = 0;
};

class ScreenBuffer {
 public:
  explicit ScreenBuffer(const ScreenSettings& settings = {});
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  void SetClient(ScreenClient* client) { client_ = client; }
  ScreenClient* Client() const { return client_; }
  // The settings every later operation reads; nothing already written or
  // allocated changes with them.
  void Configure(const ScreenSettings& settings) { settings_ = settings; }
  const ScreenSettings& Settings() const { return settings_; }
  // The attribute of the last ANSI colour sequence, -1 when none is active.
  int AnsiAttribute() const { return ansiAttribute_; }
  // Allocates the stores from the settings if nothing has yet; false when
  // there are none.
  bool EnsureStore();

  // The operations of screen.h, on this buffer.
  void Write(std::string_view text, int attribute, int flags);
  void WriteAt(int row, int column, std::u32string_view text, int count, int attribute);
  void GotoXY(int row, int column) { WriteAt(row, column, {}, 0, -2); }
  void GetXY(int& row, int& column) const;
  std::vector<ScreenCell> ReadCells(int row, int column, int count);
  void Clear(bool keepScrollBack);
  void FillRegion(int top, int left, int bottom, int right, int attribute);
  void SetDefaultColors(int attribute);
  // Moves the screen's top row (between 0 and the cursor's row): a view
  // scrolling vertically. Positioned writes and read-back go with it.
  void ScrollRows(ScrollAction action, int position);
  bool Resize(size_t cells, int columns);
  void SetWindowSize(int visibleColumns, int visibleRows);
  void DeferUpdates(bool defer);
  void SetPaused(bool paused) { paused_ = paused; }
  void ShowCursor();
  void HideCursor();
  // `insertToggle` is the line editor's toggle; EditMode decides what it means.
  void SetCursorShape(bool insertToggle);
  // The desktop's window text and window background colours (0xRRGGBB): the
  // default colours while StdColors is 0.
  void SetSystemColors(uint32_t textRgb, uint32_t windowRgb);

  // For the painter.
  ScreenRowView Row(int row) const;
  int TopRow() const { return topRow_; }
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return column_; }
  int Width() const { return width_; }
  int VisibleColumns() const { return visibleColumns_; }
  int LastVisibleRow() const { return lastVisibleRow_; }
  // Shown, and on one of the screen's rows (the columns are a view's
  // business, focus the display's).
  bool CursorShown() const;
  // The bar's width in percent of a cell (CursorIns or CursorOver).
  int CursorWidthPercent() const { return cursorPercent_; }
  uint32_t DefaultForeground() const { return defaultForeground_; }
  uint32_t DefaultBackground() const { return defaultBackground_; }
  // The palette numbers of the default colours (0 for one that is not in
  // the palette), as read-back reports cells past a line's end.
  uint8_t DefaultColorsAttribute() const;
  // The attribute the selection is drawn with.
  uint8_t InverseAttribute() const;
  // The 16 colours as 0xRRGGBB.
  static const std::array<uint32_t, 16>& Palette();
  bool Paused() const { return paused_; }
  bool UpdatesDeferred() const { return deferred_; }
  // Store size in cells, and the cells in use (a high-water mark).
  size_t Cells() const { return text_.size(); }
  size_t Used() const { return used_; }

 private:
  // What one operation changed, reported to the client when it ends.
  struct Damage {
    int firstRow = -1, lastRow = -1;
    int firstColumn = 0;
    bool severalRows = false;
    bool viewMoved = false;
    int cursorRowBefore = 0;
  };
  struct PendingChar {
    char32_t character;
    int attribute;
  };
  // Where a positioned write went (after clamping) and the cells it wrote.
  struct Placed {
    int row = 0, column = 0;
    size_t cells = 0;
  };

  void ResetStore();
  bool Reallocate(size_t cells);
  size_t MinimumCells() const;
  void UpdateDefaultColors();
  void SetDefaultColorsRgb(uint32_t foreground, uint32_t background);

  // Offsets and lines.
  size_t LineEnd(size_t start) const;
  int LineLength(size_t start) const { return static_cast<int>(LineEnd(start) - start); }
  size_t NextLine(size_t start) const { return LineEnd(start) + 1; }
  size_t PreviousLine(size_t start) const;
  size_t LineOfRow(int row) const;
  void MoveTopTo(int row);
  int ClampScreenRow(int row) const;

  // Store surgery.
  bool MakeRoom(size_t cells);
  bool DiscardOldLines(size_t wanted);
  bool DropLinesBelowCursor();
  void OpenGap(size_t at, size_t cells);
  void NewLine();
  void StoreChar(char32_t character, int attribute);
  size_t StorePrintableRun(const unsigned char* bytes, size_t at, size_t end, int attribute,
                           bool mask);
  void PutChar(char32_t character, int attribute, bool interpret, bool mask, unsigned char next);

  // The ANSI interpreter.
  static bool IsAnsiFinal(char32_t character);
  size_t ActOnWholeSequence(const unsigned char* bytes, size_t at, size_t end, int attribute);
  bool AnsiConsumes(char32_t character, int attribute, bool mask);
  void AnsiWriteOutSequence(bool mask);
  void AnsiAct(char32_t final);

  // Positioned writes, without reporting: `attributeCells` attributes, then
  // the text, then `blanks` blanks.
  Placed Position(int row, int column, std::u32string_view text, size_t blanks, int attributeCells,
                  int attribute, bool pureMove);
  bool PositionedCell(char32_t character, int attribute, bool& wrapped);
  void ClearStore(bool keepScrollBack);

  // Reporting.
  void BeginChange();
  void Touch(int row, int column);
  void ReportChange(bool showCursor);
  void ReportCursor();
  void HideCursorForWrite();
  void WaitWhilePaused();
  bool ScrollViewToCursor();

  ScreenClient* client_ = nullptr;
  std::vector<char32_t> text_;
  std::vector<uint8_t> attributes_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  size_t write_ = 0;
  size_t lineStart_ = 0;
  size_t topLine_ = 0;
  int cursorRow_ = 0, column_ = 0;
  int topRow_ = 0;
  int screenColumns_ = 80, width_ = 80;
  int visibleColumns_ = 80, lastVisibleRow_ = 24;
  uint32_t systemText_ = 0x000000, systemWindow_ = 0xFFFFFF;
  uint32_t defaultForeground_ = 0x000000, defaultBackground_ = 0xFFFFFF;
  int ansiAttribute_ = -1;
  std::array<PendingChar, 16> sequence_ = {};
  int sequenceLength_ = 0;
  int savedRow_ = 0, savedColumn_ = 0;
  bool paused_ = false;
  bool deferred_ = false;
  bool cursorVisible_ = false;
  int cursorPercent_ = 100;
  TextDecoder decoder_;
  Damage damage_;
  // Read once an operation. After the write path's members, which keep
  // their places: in front of them the settings cost screen_bench a sixth
  // of its speed.
  ScreenSettings settings_;
};

}  // namespace crvn
