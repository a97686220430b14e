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
//
// The escape-sequence interpreter reads a sequence of any length (its
// parameters are parsed as they come, an operating-system command's text
// is kept up to a bound and the rest dropped) and never shows one: what it
// does not act on it consumes. Text a program wrote to the console's
// terminal (kScreenTerminal) gets what a program expects of a terminal:
// the screen follows the cursor one row at a time, colour sequences add to
// the colours in force, and queries are answered through ScreenTerminal.
// The terminal modes a program sets (scrolling region, alternate screen,
// hidden cursor, cursor-key mode, character sets) last until
// EndTerminalSession.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

// Write flag beside screen.h's: the text is a program's output on the
// console's terminal (see above).
constexpr int kScreenTerminal = 4;

// What the interpreter asks of the terminal whose output it shows: answers
// to a program's queries go back as the program's input, and the title a
// program sets goes on the window. Asked only for kScreenTerminal writes.
class ScreenTerminal {
 public:
  virtual ~ScreenTerminal() = default;
  virtual void Answer(std::string_view bytes) = 0;
  virtual void Title(std::string_view title) = 0;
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
  void SetTerminal(ScreenTerminal* terminal) { terminal_ = terminal; }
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
  // `terminal`: the screen mirrors a terminal of that size, whose lines
  // wrap at its width whatever ScreenColumns says.
  void SetWindowSize(int visibleColumns, int visibleRows, bool terminal = false);
  void DeferUpdates(bool defer);
  void SetPaused(bool paused) { paused_ = paused; }
  void ShowCursor();
  void HideCursor();
  // `insertToggle` is the line editor's toggle; EditMode decides what it means.
  void SetCursorShape(bool insertToggle);
  // A program that ran on the console's terminal has ended: the terminal
  // modes it left behind end (the alternate screen gives the saved screen
  // back, the cursor shows again), and a sequence it left unfinished is
  // forgotten.
  void EndTerminalSession();
  // The cursor keys send their application-mode sequences (a program asked
  // for them).
  bool ApplicationCursorKeys() const { return applicationCursorKeys_; }
  // The alternate screen a program asked for is shown.
  bool AlternateScreen() const { return alternate_.active; }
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
  // Shown (and not hidden by a program), and on one of the screen's rows
  // (the columns are a view's business, focus the display's).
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
  // Where a positioned write went (after clamping) and the cells it wrote.
  struct Placed {
    int row = 0, column = 0;
    size_t cells = 0;
  };

  void ResetStore();
  bool Reallocate(size_t cells);
  size_t MinimumCells() const;
  void UpdateDefaultColors();
  void UpdateDefaultNearest();
  void SetDefaultColorsRgb(uint32_t foreground, uint32_t background);

  int LineWidth() const {
    return terminalWidth_ ? visibleColumns_ : std::max(screenColumns_, visibleColumns_);
  }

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
  // A line feed or a wrap: at the bottom of a program's scrolling region
  // the region scrolls, elsewhere the write position goes to a new line.
  void LineFeed() {
    if (regionSet_ && AtRegionBottom())
      ScrollRegionUp(1);
    else
      NewLine();
  }
  void StoreChar(char32_t character, int attribute);
  void StoreWide(char32_t character, int attribute);
  void JoinMark(char32_t mark);
  void BreakWide(size_t at, size_t cells, int column);
  size_t StorePrintableRun(const unsigned char* bytes, size_t at, size_t end, int attribute,
                           bool mask);
  void PutChar(char32_t character, int attribute, bool interpret, bool mask, unsigned char next);

  // The escape-sequence interpreter: a byte of a sequence (or the ESC that
  // opens one) goes to AnsiFeed, which consumes it; control characters
  // inside a sequence are acted on as outside.
  enum class AnsiState : uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    Csi,
    CsiIgnore,
    Osc,
    String,
    StringEscape,
  };
  size_t AnsiFeedRun(const unsigned char* bytes, size_t at, size_t end, int attribute, bool mask);
  void AnsiFeed(unsigned char byte, int attribute, bool mask, unsigned char next);
  void AnsiStartCsi();
  void AnsiCsiParameter(unsigned char byte);
  void AnsiEscape(unsigned char final);
  void AnsiDesignate(unsigned char intermediate, unsigned char final);
  void AnsiCsi(unsigned char final);
  void AnsiPrivateMode(int mode, bool set);
  void AnsiOsc();
  void AnsiSgr();
  int AnsiParameter(int k, int missing) const;
  char32_t MapCharacter(char32_t character) const;
  char32_t PcCharacter(unsigned char byte) const;
  bool SpecialCharacters() const { return graphicsG_[shiftOut_ ? 1 : 0] || pcCharset_; }
  void UpdateSpecialCharacters() { specialCharacters_ = SpecialCharacters(); }
  uint8_t DefaultColorBase() const;

  // The screen as a program sees it.
  void FollowCursor();
  int ScreenRow() const { return cursorRow_ - topRow_; }
  int RegionTop() const;
  int RegionBottom() const;
  bool AtRegionBottom() const { return ScreenRow() == RegionBottom(); }
  void MoveTo(int row, int column) { Position(row, column, {}, 0, 0, -2, true); }
  void EraseInLine(int row, int from, int count);
  void EraseRows(int first, int last);
  void EraseInDisplay(int mode);
  void DeleteLines(int row, int count, int bottom);
  void InsertLines(int row, int count, int bottom);
  void ScrollRegionUp(int count);
  void ScrollRegionDown(int count);
  void InsertBlanks(int count);
  void DeleteCharacters(int count);
  void RemoveCells(size_t at, size_t count);
  void InsertEmptyLines(size_t at, int count);
  void EnterAlternateScreen();
  void LeaveAlternateScreen();
  void ResetTerminalModes();

  // Positioned writes, without reporting: `attributeCells` attributes, then
  // the text, then `blanks` blanks.
  Placed Position(int row, int column, std::u32string_view text, size_t blanks, int attributeCells,
                  int attribute, bool pureMove);
  // The cells written (a wide character two, a blank before it in a row's
  // last column one more), -1 when none could be.
  int PositionedCell(char32_t character, int attribute, bool& wrapped);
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
  bool terminalWidth_ = false;
  int visibleColumns_ = 80, lastVisibleRow_ = 24;
  uint32_t systemText_ = 0x000000, systemWindow_ = 0xFFFFFF;
  uint32_t defaultForeground_ = 0x000000, defaultBackground_ = 0xFFFFFF;
  int ansiAttribute_ = -1;
  // The interpreter's state between bytes (and writes). Its parameters are
  // parsed as they come; `parameter_` is the one being read (-1: no digit).
  AnsiState ansiState_ = AnsiState::Ground;
  // Characters are mapped (a line-drawing set, the PC set): the plain text
  // run is not taken.
  bool specialCharacters_ = false;
  // A program set a scrolling region smaller than the screen.
  bool regionSet_ = false;
  // The write in progress is a program's output (kScreenTerminal).
  bool terminalWrite_ = false;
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

  // The interpreter's sequence in progress and the terminal modes, after
  // everything the plain text run reads.
  unsigned char privateMarker_ = 0, intermediate_ = 0;
  static constexpr int kMaxParameters = 32;
  int parameterCount_ = 0;
  int parameter_ = -1;
  bool parametersSeen_ = false;
  std::array<int, kMaxParameters> parameters_ = {};
  uint32_t subParameters_ = 0;  // bit k: parameter k came after a ':'
  std::string osc_;
  // What a program set.
  int regionTop_ = 0, regionBottom_ = -1;  // screen rows; -1: the last one
  bool cursorHidden_ = false;
  bool applicationCursorKeys_ = false;
  bool graphicsG_[2] = {false, false};  // G0 and G1 hold the line-drawing set
  bool shiftOut_ = false;               // G1 is in use
  bool pcCharset_ = false;              // the PC character set (SGR 11)
  // Colour sequences of a program add to the colours in force: the
  // attribute before reverse video and concealing, and those two.
  int sgrAttribute_ = -1;
  bool sgrReverse_ = false, sgrConceal_ = false, sgrBold_ = false, sgrBlink_ = false;
  char32_t lastCharacter_ = U' ';  // what REP repeats
  struct Alternate {
    bool active = false;
    int topRow = 0;  // the store row the saved screen began at
    int cursorRow = 0, cursorColumn = 0;
    std::vector<std::u32string> text;
    std::vector<std::vector<uint8_t>> attributes;
  } alternate_;
  ScreenTerminal* terminal_ = nullptr;
  // The palette numbers nearest to the default colours: where colour
  // sequences start from while StdColors is 0.
  uint8_t defaultNearest_ = 0xF0;
};

}  // namespace crvn
