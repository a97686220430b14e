// The screen buffer as reference tests: calls in, the grid of cells (text and
// attributes) out, with a per-cell diff on failure; and what the client is
// told.

#include "shell/console/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/config/options.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/screen_view.h"

namespace crvn {
namespace {

// The expected grids and cursor positions in the tables are literals worked out for a window of 10
// columns and 5 rows, so changing either number means redoing them. "0123456789A", for example, is
// expected as a full row and "A" on the next only because a line holds ten cells.
constexpr int kWidth = 10;
constexpr int kRows = 5;
// Size of the store in cells. The cases that use it write few short lines, so no old line has to
// be discarded; the tests about discarding and shrinking call Resize with sizes of their own.
constexpr size_t kCells = 4000;

// ---- Helpers ----------------------------------------------------------------

std::string Printable(char32_t c) {
  // The longest text is "U+" with eight hex digits and the end mark, 11 bytes, so any char32_t
  // value fits.
  char buffer[16];
  // Control characters, DEL and everything beyond ASCII go out as code points, which keeps a diff
  // readable on any terminal: BEL prints as U+0007, an "A" as 'A'.
  if (c >= 0x20 && c < 0x7F) {
    std::snprintf(buffer, sizeof buffer, "'%c'", static_cast<char>(c));
  } else {
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  }
  return buffer;
}

// Two lower-case digits with a leading zero, the same notation GridRow takes. A value from a
// failure message can be copied into a table, and a test can build a row's attributes with it:
// 0xF4 becomes "f4", which Attributes reads back as 0xF4.
std::string Hex(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02x", value);
  return buffer;
}

// One row of an expected grid: its cells' characters, and their attributes
// as two hex digits a cell separated by blanks ("" when all are 0).
struct GridRow {
  // Not explicit on purpose of the tables: a row written as {U"CB"} or {U"CB", "1e 1e"} inside a
  // braced list converts to a GridRow without naming the type.
  GridRow(std::u32string cells, std::string colours = "")
      : text(std::move(cells)), attributes(std::move(colours)) {}
  std::u32string text;
  std::string attributes;
};

// Splits the string at white space and reads each word as hex, so "14 1f" gives 0x14 and 0x1F. The
// number of words is not compared with the text here; GridIs does that and reports a mismatch as a
// mistake in the table.
std::vector<int> Attributes(const GridRow& row) {
  std::vector<int> values;
  std::istringstream words(row.attributes);
  std::string word;
  while (words >> word) values.push_back(std::stoi(word, nullptr, 16));
  // No words means 0 for every cell. For a row without text this leaves the vector empty, so its
  // size still equals the text's.
  if (values.empty()) values.assign(row.text.size(), 0);
  return values;
}

// Store rows from 0 against the grid, cell by cell; the row after the grid
// must be empty.
::testing::AssertionResult GridIs(const ScreenBuffer& screen, const std::vector<GridRow>& grid) {
  // Differences are gathered over the whole grid before returning, so one failure shows all the
  // wrong cells and not just the first.
  std::ostringstream diff;
  // Runs one step past the grid, where text and attributes are taken as empty. A grid of two rows
  // therefore checks rows 0, 1 and 2, and an empty grid checks that row 0 holds nothing. Rows
  // further down are not looked at.
  for (size_t r = 0; r <= grid.size(); ++r) {
    const ScreenRowView row = screen.Row(static_cast<int>(r));
    const std::u32string text = r < grid.size() ? grid[r].text : U"";
    const std::vector<int> attributes = r < grid.size() ? Attributes(grid[r]) : std::vector<int>{};
    // Catches a table entry such as U"AB" with just "1e". Going on to the cell loop would read
    // attributes[1] beyond the vector's end, so the row is reported and skipped.
    if (attributes.size() != text.size()) {
      diff << "\n  row " << r << ": the expected attributes do not match the text";
      continue;
    }
    if (row.length != static_cast<int>(text.size()))
      diff << "\n  row " << r << ": " << row.length << " cells, expected " << text.size();
    // Goes to the longer of the two lengths, so surplus cells on either side are listed. With two
    // cells expected and three stored, column 2 reads "expected nothing, got ...". The two flags
    // must be tested before text, attributes or the row's arrays are indexed.
    for (size_t c = 0; c < std::max(text.size(), static_cast<size_t>(row.length)); ++c) {
      const bool haveExpected = c < text.size();
      const bool haveActual = c < static_cast<size_t>(row.length);
      if (haveExpected && haveActual && row.text[c] == text[c] &&
          row.attributes[c] == attributes[c])
        continue;
      diff << "\n  row " << r << ", column " << c << ": expected "
           << (haveExpected ? Printable(text[c]) + " " + Hex(attributes[c]) : "nothing") << ", got "
           << (haveActual ? Printable(row.text[c]) + " " + Hex(row.attributes[c]) : "nothing");
    }
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diff.str();
}

// Takes a store row counted from the oldest line kept, not a screen row; callers that mean a
// screen row add TopRow() first. A null text pointer is replaced by an empty literal, which relies
// on the length being 0 in that case.
std::u32string RowText(const ScreenBuffer& screen, int row) {
  const ScreenRowView view = screen.Row(row);
  return std::u32string(view.text ? view.text : U"", static_cast<size_t>(view.length));
}

// Widens byte by byte without decoding UTF-8, so it suits plain ASCII such as the "L0001" lines
// and nothing else.
std::u32string Ascii(const std::string& text) { return std::u32string(text.begin(), text.end()); }

// A row's cells with `_` for a wide character's second cell.
std::u32string Wide(std::u32string cells) {
  for (char32_t& c : cells) {
    // U"漢_字_ab" becomes six cells: a character and its continuation twice, then "a" and "b". A
    // text passed through here cannot contain a real underscore.
    if (c == U'_') c = kWideContinuation;
  }
  return cells;
}

// Records every call, one line each.
class RecordingClient : public ScreenClient {
 public:
  // The wording of these lines is the notation of the expected event lists, for instance "rows 0-1
  // from 0" or "range 2,5". A change to one format string has to be made in the tables as well.
  void RowsChanged(int firstRow, int lastRow, int firstColumn) override {
    Log("rows " + std::to_string(firstRow) + "-" + std::to_string(lastRow) + " from " +
        std::to_string(firstColumn));
  }
  void ViewChanged(int topRow) override { Log("view " + std::to_string(topRow)); }
  void ScrollRangeChanged(int topRow, int cursorRow) override {
    Log("range " + std::to_string(topRow) + "," + std::to_string(cursorRow));
  }
  // A hidden cursor is logged with its position too, so a test can tell where the screen believes
  // the cursor is while it does not show.
  void CursorChanged(bool shown, int row, int column) override {
    Log(std::string(shown ? "cursor " : "hidden ") + std::to_string(row) + "," +
        std::to_string(column));
  }
  void CellsWritten(int screenRow, int column, int count) override {
    Log("cells " + std::to_string(screenRow) + "," + std::to_string(column) + " x" +
        std::to_string(count));
  }
  void Cleared(bool keptScrollBack) override { Log(keptScrollBack ? "cleared" : "cleared all"); }
  void Bell() override { Log("bell"); }
  void Flush() override { Log("flush"); }
  void WaitWhilePaused() override {
    // Notes whether updates are deferred at the moment of the wait. The pause test expects a plain
    // "wait" although it deferred updates beforehand, which shows that the deferral is lifted for
    // the length of the wait.
    Log(std::string("wait") + (screen && screen->UpdatesDeferred() ? " deferred" : ""));
    if (screen) screen->SetPaused(false);  // the key that ends the pause
  }

  // Calls in the order they came. Tests clear this after their preparation, so that a comparison
  // covers the action alone.
  std::vector<std::string> events;
  // Borrowed from the fixture, which points it at the new buffer each time Fresh replaces the old
  // one. Null until then, hence the checks in WaitWhilePaused.
  ScreenBuffer* screen = nullptr;

 private:
  void Log(std::string event) { events.push_back(std::move(event)); }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Escape sequences are off unless a case asks for them through Configure.
    settings.ansi = false;
    // The high digit is the background and the low digit the text colour. A red text colour (4)
    // set from here therefore gives 0x14, a green one (2) 0x12.
    settings.stdColors = 0x17;
    // The code page belongs to the process and not to a buffer, so it has to be set for each test;
    // a fresh ScreenBuffer does not bring it back to UTF-8.
    SetCodePage(kCodePageUtf8);
    Fresh();
  }
  // A new buffer: no ANSI colour, no partial character left from a case.
  void Fresh() {
    screen = std::make_unique<ScreenBuffer>(settings);
    ASSERT_TRUE(screen->Resize(kCells, kWidth));
    // Size and window are set before the client is attached, and the events are cleared last, so a
    // case starts with an empty record. Settings other than the fixture's, a terminal or a view do
    // not survive this call and must be set again after it.
    screen->SetWindowSize(kWidth, kRows);
    screen->SetClient(&client);
    client.screen = screen.get();
    client.events.clear();
  }
  // TextDecoding leaves the page of its last case in force. Without this reset, tests that do not
  // use the fixture would inherit it.
  void TearDown() override { SetCodePage(kCodePageUtf8); }

  // The fixture's settings with a change, for the current buffer.
  template <typename Change>
  void Configure(Change change) {
    // Starts from the fixture's settings and not from the buffer's current ones, so two calls do
    // not add up: the second drops what the first changed.
    ScreenSettings changed = settings;
    change(changed);
    screen->Configure(changed);
  }

  void CursorIs(int row, int column, const char* fault) {
    // Start values no real position has, so a GetXY that left its arguments alone would fail the
    // comparison. The result is a screen position, counted from the top row shown, unlike
    // CursorRow(), which counts from the start of the store.
    int actualRow = -1, actualColumn = -1;
    screen->GetXY(actualRow, actualColumn);
    EXPECT_EQ(actualRow, row) << fault << ": cursor row";
    EXPECT_EQ(actualColumn, column) << fault << ": cursor column";
  }

  ScreenSettings settings;
  std::unique_ptr<ScreenBuffer> screen;
  RecordingClient client;
};

// ---- The write path ------------------------------------------------------------

struct Output {
  std::string text;
  // A negative attribute means the caller names no colour. The cells then keep the colours they
  // have, or take the colour set by an ANSI sequence if one is in force.
  int attribute = -1;
  // 0 stands for the shell's own text. Program() passes kScreenTerminal instead, under which line
  // feeds, colours and queries are expected to behave differently.
  int flags = 0;
};

struct WriteCase {
  // Printed when the case fails, so it names what went wrong and not what is expected. A case
  // called "CR did not return to the line start" passes when CR does return.
  const char* fault;
  std::vector<Output> writes;
  // Store rows from 0, including those scrolled out of the window, whereas the cursor position
  // below is relative to the screen. The two differ as soon as a case scrolls.
  std::vector<GridRow> grid;
  int cursorRow, cursorColumn;  // screen row and column afterwards
  bool ansi = false;
  uint32_t tabStops = 8;
};

class ScreenWriteTest : public ScreenTest {
 protected:
  void Run(const std::vector<WriteCase>& cases) {
    // Cases are independent: each has its own buffer and settings. EXPECT is used throughout, so a
    // failing case does not keep the later ones from running.
    for (const WriteCase& c : cases) {
      Fresh();
      Configure([&c](ScreenSettings& s) {
        s.ansi = c.ansi;
        s.tabStops = c.tabStops;
      });
      // One Write for each entry. A table splits a sequence, a character or a CR LF over two
      // entries to test what the buffer carries from one write to the next.
      for (const Output& out : c.writes) screen->Write(out.text, out.attribute, out.flags);
      EXPECT_TRUE(GridIs(*screen, c.grid)) << c.fault;
      CursorIs(c.cursorRow, c.cursorColumn, c.fault);
    }
  }
};

// Tab blanks are TabStops - (column & (TabStops - 1)). "abc" ends at column 3: 8 - (3 & 7) = 5
// blanks, X at column 8. With TabStops 3, "abcd" gives 3 - (4 & 2) = 3 blanks, X at column 7. From
// column 9 there are 8 - 1 = 7 blanks: one fills the row and six open the next, putting X at
// column 6.
TEST_F(ScreenWriteTest, ControlCharactersTabsAndWrapping) {
  // A full line moves the cursor on at once: after ten characters it is at 1,0 although row 1 has
  // no cells yet. The NUL case gives std::string a length of 3, since a plain literal would end at
  // the NUL. In the masking case "ab", six tab blanks and "c" make nine asterisks.
  Run({
      {"CR did not return to the line start", {{"AB\rC"}}, {{U"CB"}}, 0, 1},
      {"CR LF not one line break", {{"A\r\nB"}}, {{U"A"}, {U"B"}}, 1, 1},
      {"CR at the end of one write and LF at the start of the next",
       {{"A\r"}, {"\nB"}},
       {{U"A"}, {U"B"}},
       1,
       1},
      {"tab not to the next multiple of TabStops", {{"abc\tX"}}, {{U"abc     X"}}, 0, 9},
      {"tab rounded up instead of AND with TabStops - 1",
       {{"abcd\tX"}},
       {{U"abcd   X"}},
       0,
       8,
       false,
       3},
      {"tab blanks not wrapped at the line end",
       {{"abcdefghi\tX"}},
       {{U"abcdefghi "}, {U"      X"}},
       1,
       7},
      {"width + 1 characters not wrapped", {{"0123456789A"}}, {{U"0123456789"}, {U"A"}}, 1, 1},
      {"exactly the width left the cursor on the full line",
       {{"0123456789"}},
       {{U"0123456789"}},
       1,
       0},
      {"backspace erased, or crossed the line start",
       {{"AB\bC"}, {"\n\bD"}},
       {{U"AC"}, {U"D"}},
       1,
       1},
      {"NUL stored as a line end", {{std::string("A\0B", 3)}}, {{U"A B"}}, 0, 3},
      {"masking missed the tab blanks", {{"ab\tc", -1, kScreenMask}}, {{U"*********"}}, 0, 9},
      {"BEL not stored", {{"A\aB"}}, {{U"A\aB"}}, 0, 3},
      {"negative attribute overwrote the cells' colours",
       {{"AB", 0x1E}, {"\rC", -1}},
       {{U"CB", "1e 1e"}},
       0,
       1},
  });
}

TEST_F(ScreenWriteTest, AnsiSequences) {
  // StdColors is white on blue (0x17).
  const bool on = true;
  // "41;33;5" combines red background 0x40, yellow text 0x06 and the blink bit 0x80 into 0xC6. In
  // the erase case the cursor goes back from column 8 to 3, columns 3 to 9 are blanked in green on
  // blue (0x12) and x lands at 3. ESC[2J keeps "ab" by making the cursor's line the top row, so x
  // is in store row 1 while the cursor reports screen row 0.
  Run({
      {"SGR colour not on the StdColors background", {{"\x1b[31mX"}}, {{U"X", "14"}}, 0, 1, on},
      {"bold kept the colour instead of restarting from StdColors",
       {{"\x1b[31mX\x1b[1mY"}},
       {{U"XY", "14 1f"}},
       0,
       2,
       on},
      {"reset left a colour", {{"\x1b[31mX\x1b[0mY"}}, {{U"XY", "14 00"}}, 0, 2, on},
      {"background or blink bits wrong", {{"\x1b[41;33;5mZ"}}, {{U"Z", "c6"}}, 0, 1, on},
      {"sequence split between writes lost", {{"\x1b[3"}, {"1mX"}}, {{U"X", "14"}}, 0, 1, on},
      {"caller's attribute lost to the ANSI colour",
       {{"\x1b[31m"}, {"A", 0x20}, {"B"}},
       {{U"AB", "20 14"}},
       0,
       2,
       on},
      {"a sequence with a final byte not acted on was shown", {{"\x1b[99yZ"}}, {{U"Z"}}, 0, 1, on},
      {"ESC with another character was shown, or took the next one",
       {{"\x1bQA"}},
       {{U"A"}},
       0,
       1,
       on},
      {"a sequence longer than the old 16 cells was shown",
       {{"\x1b[1234567890123456mX"}},
       {{U"X", "17"}},
       0,
       1,
       on},
      {"ANSI off interpreted escapes", {{"\x1b[31mX"}}, {{U"\x1b[31mX"}}, 0, 6},
      {"raw flag interpreted escapes", {{"\x1b[31mX", -1, kScreenRaw}}, {{U"\x1b[31mX"}}, 0, 6, on},
      {"ESC[2;5H not at screen row 1, column 4",
       {{"\x1b[2;5HZ"}},
       {{U""}, {U"    Z     "}},
       1,
       5,
       on},
      {"ESC[H not home", {{"abc\r\ndef\x1b[HX"}}, {{U"Xbc"}, {U"def"}}, 0, 1, on},
      {"ESC[nH with one number not clamped to column 0", {{"\x1b[2HX"}}, {{U""}, {U"X"}}, 1, 1, on},
      {"moves beyond the screen not clamped",
       {{"abc\x1b[9A\x1b[5DX\x1b[20CZ"}},
       {{U"Xbc      Z"}},
       1,
       0,
       on},
      {"moving down and right did not make the cells",
       {{"ab\x1b[B\x1b[CX"}},
       {{U"ab"}, {U"   X      "}},
       1,
       4,
       on},
      {"writing past a line end after moving up merged the lines",
       {{"AB\r\nCD\x1b[HWXYZ"}},
       {{U"WXYZ"}, {U"CD"}},
       0,
       4,
       on},
      {"erase to the end of the line left characters, moved the cursor or used the wrong "
       "colour",
       {{"ABCDEFGH\x1b[32m\x1b[5D\x1b[Kx"}},
       {{U"ABCx      ", "00 00 00 12 12 12 12 12 12 12"}},
       0,
       4,
       on},
      {"restored position wrong", {{"ab\x1b[s\r\ncd\x1b[uX"}}, {{U"abX"}, {U"cd"}}, 0, 3, on},
      {"ESC[2J did not keep the scroll-back", {{"ab\r\ncd\x1b[2Jx"}}, {{U"ab"}, {U"x"}}, 0, 1, on},
  });
}

// What a program writes to the console's terminal.
Output Program(std::string text) { return {std::move(text), -1, kScreenTerminal}; }

// No sequence is ever shown, whether or not it is acted on, however long it
// is and however it is split between writes.
TEST_F(ScreenWriteTest, SequencesAreConsumedWhetherActedOnOrNot) {
  // The expected grids hold just the letters between the sequences. A single byte of a sequence
  // taken for text would add a cell and move the cursor, so both checks catch it.
  const bool on = true;
  // Two hundred pairs of "1;" give 400 parameter characters, many more than a line or the window
  // of 50 cells could hold.
  const std::string longCsi = "\x1b[?" + [] {
    std::string p;
    for (int i = 0; i < 200; ++i) p += "1;";
    return p;
  }() + "hX";
  // 5000 characters are more than the title buffer keeps (the title test expects a cut at 1022)
  // and more than the store's 4000 cells, so any spill into the grid would show.
  const std::string longOsc = "\x1b]0;" + std::string(5000, 't') + "\x07X";
  // Some literals are cut in two, as in "\x07" "A", because a hex escape takes every hex digit
  // that follows and would swallow the A. In the control character case the CR acts at once,
  // moving to column 0, and the sequence then ends as ESC[1m, so X replaces the "a" in bold white
  // on blue, 0x1F.
  Run({
      {"private CSI sequences shown",
       {{"\x1b[?25lA\x1b[>4;1mB\x1b[=1cC\x1b[?2004hD"}},
       {{U"ABCD"}},
       0,
       4,
       on},
      {"OSC ended by BEL or by ST shown",
       {{"\x1b]0;title\x07"
         "A\x1b]8;;http://x/\x1b\\B"}},
       {{U"AB"}},
       0,
       2,
       on},
      {"DCS, APC, PM or SOS strings shown",
       {{"\x1bPq#0;2;0;0;0\x1b\\A\x1b_apc\x1b\\B\x1b^pm\x1b\\C\x1bXsos\x1b\\D"}},
       {{U"ABCD"}},
       0,
       4,
       on},
      {"character-set selections or two-byte escapes shown",
       {{"\x1b(BA\x1b)0B\x1b#8C\x1b=D\x1b>E\x1bHF"}},
       {{U"ABCDEF"}},
       0,
       6,
       on},
      {"a long private sequence shown", {{longCsi}}, {{U"X"}}, 0, 1, on},
      {"an OSC longer than its buffer shown", {{longOsc}}, {{U"X"}}, 0, 1, on},
      {"sequences split between writes shown",
       {{"\x1b]0;ti"},
        {"tle\x07"
         "A\x1b[?2"},
        {"5lB\x1bP"},
        {"data\x1b"},
        {"\\C\x1b"},
        {"(BD"}},
       {{U"ABCD"}},
       0,
       4,
       on},
      {"CAN did not cancel the sequence",
       {{"\x1b[31\x18"
         "A"}},
       {{U"A"}},
       0,
       1,
       on},
      {"ESC inside a sequence did not start another",
       {{"\x1b[3\x1b[32mA"}},
       {{U"A", "12"}},
       0,
       1,
       on},
      {"a control character inside a sequence not acted on",
       {{"ab\x1b[\r1mX"}},
       {{U"Xb", "1f 00"}},
       0,
       1,
       on},
      {"an ST that does not follow a string shown", {{"\x1b\\A"}}, {{U"A"}}, 0, 1, on},
      {"a byte of the upper half inside a sequence lost",
       {{"\x1b[1;2\xc3\xa9"}},
       {{U"\u00e9"}},
       0,
       1,
       on},
  });
}

// Colours as programs write them: each sequence adds to the colours in
// force; 256 colours and red, green and blue map to the nearest of the 16.
// StdColors is white on blue (0x17).
TEST_F(ScreenWriteTest, ProgramColours) {
  // Program text differs from the shell's in how colours build up. The last case sends 31 and 42
  // as shell text: the second starts again from 0x17 and gives 0x27. The same two as program
  // output add up to 0x24.
  const bool on = true;
  // In the adding-up case A is red on green (0x24), bold sets the bright bit (0x2C), "22;39"
  // returns to plain default text (0x27), and 49 leaves both colours at their defaults, stored as
  // 0x00. In the grep case the first ESC[K colours columns 2 to 9 with 0x1C; "match" uses five of
  // them and the second ESC[K sets the last three back to 0x00.
  Run({
      {"ls --color=always",
       {Program("\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[01;36mlib\x1b[0m")},
       {{U"bin  lib", "19 19 19 00 00 1b 1b 1b"}},
       0,
       8,
       on},
      {"grep --color=always",
       {Program("a \x1b[01;31m\x1b[Kmatch\x1b[m\x1b[K b")},
       {{U"a match b ", "00 00 1c 1c 1c 1c 1c 00 00 00"}},
       0,
       9,
       on},
      {"git diff --color",
       {Program(
           "\x1b[1m+++ b\x1b[m\r\n\x1b[36m@@\x1b[m\r\n\x1b[31m-old\x1b[m\r\n\x1b[32m+new\x1b[m")},
       {{U"+++ b", "1f 1f 1f 1f 1f"},
        {U"@@", "13 13"},
        {U"-old", "14 14 14 14"},
        {U"+new", "12 12 12 12"}},
       3,
       4,
       on},
      {"colours set one sequence at a time did not add up",
       {Program("\x1b[31m\x1b[42mA\x1b[1mB\x1b[22;39mC\x1b[49mD")},
       {{U"ABCD", "24 2c 27 00"}},
       0,
       4,
       on},
      {"256 colours not the nearest of the 16",
       {Program("\x1b[38;5;1mA\x1b[38;5;9mB\x1b[38;5;21mC\x1b[48;5;231mD\x1b[38;5;244mE")},
       {{U"ABCDE", "14 1c 19 f9 f8"}},
       0,
       5,
       on},
      {"red, green and blue not the nearest of the 16",
       {Program("\x1b[38;2;255;0;0mA\x1b[38;2;0;128;0mB\x1b[48;2;128;0;0mC"
                "\x1b[38:2::255:255:0mD\x1b[38:5:6mE\x1b[38:2:0:0:255mF")},
       {{U"ABCDEF", "1c 12 42 4e 43 49"}},
       0,
       6,
       on},
      {"reverse video or concealing wrong",
       {Program("\x1b[31;47mA\x1b[7mB\x1b[27mC\x1b[8mD\x1b[28mE")},
       {{U"ABCDE", "74 47 74 77 74"}},
       0,
       5,
       on},
      {"bright colours 90-97 and 100-107 wrong",
       {Program("\x1b[91;104mA")},
       {{U"A", "9c"}},
       0,
       1,
       on},
      {"a program's text before any colour kept the cells' colours",
       {{"AB", 0x1E}, {"\r"}, Program("C")},
       {{U"CB", "00 1e"}},
       0,
       1,
       on},
      {"the shell's own colour sequences did not restart from StdColors",
       {{"\x1b[31m\x1b[42mA"}},
       {{U"A", "27"}},
       0,
       1,
       on},
  });
}

// With StdColors 0 the default colours are the desktop's: colour sequences
// start from the palette colours nearest to them, not from black.
TEST_F(ScreenTest, ColourSequencesStartFromTheDesktopsColours) {
  const struct {
    const char* fault;
    // The desktop's text and window colours, handed to SetSystemColors. Black on white corresponds
    // to 0xF0, so red text on it is expected as 0xF4; the dark pair is nearest to black as a
    // background, which gives 0x04.
    uint32_t text, window;
    int flags;
    std::string bytes;
    uint8_t expected;
  } cases[] = {
      {"black on white: red on black", 0x000000, 0xFFFFFF, 0, "\x1b[31mX", 0xF4},
      {"a dark desktop: not the nearest colours", 0xEEEEEE, 0x202020, kScreenTerminal, "\x1b[31mX",
       0x04},
      {"a program's red on black", 0x000000, 0xFFFFFF, kScreenTerminal, "\x1b[31mX", 0xF4},
      // What curses sends for white on black: the white window's bright
      // bit must not make the black grey.
      {"a program's black background grey", 0x000000, 0xFFFFFF, kScreenTerminal,
       "\x1b[0;10m\x1b[39;49m\x1b[37m\x1b[40mX", 0x07},
      {"a program's text back at the defaults not the desktop's colours", 0x000000, 0xFFFFFF,
       kScreenTerminal, "\x1b[31;42m\x1b[39;49mX", 0x00},
  };
  for (const auto& c : cases) {
    // The system colours belong to the buffer, so they follow Fresh, and they have to be in place
    // before the Write because the sequences in it start from them.
    Fresh();
    Configure([](ScreenSettings& s) {
      s.ansi = true;
      s.stdColors = 0;
    });
    screen->SetSystemColors(c.text, c.window);
    screen->Write(c.bytes, -1, c.flags);
    EXPECT_TRUE(GridIs(*screen, {{U"X", Hex(c.expected)}})) << c.fault;
  }
}

// Cursor moves, erasing, inserting and deleting as full-screen programs use
// them (a screen of 10 columns and 5 rows).
TEST_F(ScreenWriteTest, ProgramScreenEditing) {
  // Grids are store rows while ESC[H counts from the top row shown. After seven lines in a
  // five-row window the top row is 2, so "home" overwrites the "3" in store row 2 and the cursor
  // still reports row 0. With six lines and the move in the same write, the top row is already 1
  // when ESC[H is handled, and the "2" is replaced.
  const bool on = true;
  // In the case of absolute and relative moves A goes to row 2, column 3; ESC[1d keeps column 4
  // for B; ESC[8` puts C at column 7; ESC[2E goes down two rows to column 0 for D; ESC[F goes up
  // one for E. Inserting three blanks before "012345678" would need 12 cells, so "7" and "8" fall
  // off. In the region case rows 2 to 4 scroll and the "5" below stays.
  Run({
      {"erase below (ESC[J) wrong",
       {Program("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[J")},
       {{U"aaaa"}, {U"bb        "}},
       1,
       2,
       on},
      {"erase above (ESC[1J) wrong",
       {Program("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[1J")},
       {{U""}, {U"   b      "}, {U"cccc"}},
       1,
       2,
       on},
      {"erase to the line's start (ESC[1K) wrong",
       {Program("abcdef\x1b[3G\x1b[1K")},
       {{U"   def"}},
       0,
       2,
       on},
      {"erase the line (ESC[2K) wrong", {Program("abcdef\x1b[2K")}, {{U"          "}}, 0, 6, on},
      {"erase characters (ESC[X) wrong",
       {Program("ABCDEFGH\x1b[4D\x1b[2XZ")},
       {{U"ABCDZ GH"}},
       0,
       5,
       on},
      {"insert blanks (ESC[@) wrong",
       {Program("abcdef\x1b[3G\x1b[2@X")},
       {{U"abX cdef"}},
       0,
       3,
       on},
      {"inserted blanks did not push the line's end off",
       {Program("012345678\x1b[1G\x1b[3@")},
       {{U"   0123456"}},
       0,
       0,
       on},
      {"delete characters (ESC[P) wrong", {Program("abcdef\x1b[2G\x1b[2P")}, {{U"adef"}}, 0, 1, on},
      {"insert a line (ESC[L) wrong",
       {Program("1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L")},
       {{U"1"}, {U""}, {U"2"}, {U"3"}, {U"4"}},
       1,
       0,
       on},
      {"inserted lines did not push the last rows off",
       {Program("1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b[2L")},
       {{U"1"}, {U""}, {U""}, {U"2"}, {U"3"}},
       1,
       0,
       on},
      {"delete lines (ESC[M) wrong",
       {Program("1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b[2M")},
       {{U"1"}, {U"4"}, {U"5"}},
       1,
       0,
       on},
      {"a line feed at the scrolling region's bottom did not scroll the region",
       {Program("1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\nx")},
       {{U"1"}, {U"3"}, {U"4"}, {U"x"}, {U"5"}},
       3,
       1,
       on},
      {"reverse index at the region's top did not scroll it down",
       {Program("1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[2;1H\x1bM")},
       {{U"1"}, {U""}, {U"2"}, {U"3"}, {U"5"}},
       1,
       0,
       on},
      {"lines deleted inside the region moved the rows below it",
       {Program("1\r\n2\r\n3\r\n4\r\n5\x1b[1;3r\x1b[1;1H\x1b[M")},
       {{U"2"}, {U"3"}, {U""}, {U"4"}, {U"5"}},
       0,
       0,
       on},
      {"scroll up (ESC[S) wrong",
       {Program("1\r\n2\r\n3\x1b[S")},
       {{U"2"}, {U"3"}, {U"          "}},
       2,
       1,
       on},
      {"scroll down (ESC[T) wrong", {Program("1\r\n2\x1b[T")}, {{U""}, {U"1"}, {U"2"}}, 1, 1, on},
      {"absolute and relative moves wrong",
       {Program("\x1b[3;4HA\x1b[1dB\x1b[8`C\x1b[2ED\x1b[FE")},
       {{U"    B  C  "}, {U"E"}, {U"D  A      "}},
       1,
       1,
       on},
      {"tab moves (ESC[I, ESC[Z) wrong or not moves",
       {Program("abcdefghi\r\x1b[IX\x1b[2ZY")},
       {{U"YbcdefghX"}},
       0,
       1,
       on},
      {"repeat (ESC[b) wrong", {Program("ab\x1b[3bc")}, {{U"abbbbc"}}, 0, 6, on},
      {"cursor save (ESC 7) and restore (ESC 8) wrong",
       {Program("ab\x1b"
                "7\r\ncd\x1b"
                "8X")},
       {{U"abX"}, {U"cd"}},
       0,
       3,
       on},
      {"a program's line feed did not keep the column, or its CR LF did",
       {Program("ab\ncd\r\nef\r"), Program("\ngh")},
       {{U"ab"}, {U"  cd      "}, {U"ef"}, {U"gh"}},
       3,
       2,
       on},
      {"a program's screen did not scroll a row at a time",
       {Program("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"), Program("\x1b[1;1HX")},
       {{U"1"}, {U"2"}, {U"X"}, {U"4"}, {U"5"}, {U"6"}, {U"7"}},
       0,
       1,
       on},
      {"a move in the write that scrolled went by the old top row",
       {Program("1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[HX")},
       {{U"1"}, {U"X"}, {U"3"}, {U"4"}, {U"5"}, {U"6"}},
       0,
       1,
       on},
      {"line-drawing characters (ESC ( 0, SO) wrong",
       {Program("\x1b(0lqk\x1b(B\x1b)0\x0eq\x0fq")},
       {{U"\u250c\u2500\u2510\u2500q"}},
       0,
       5,
       on},
      {"the PC character set (SGR 11) wrong",
       {Program("\x1b[11m\xda\xc4\xbf\x10\x18\x1b[10m\xc3\xa9")},
       {{U"\u250c\u2500\u2510\u25ba\u2191\u00e9"}},
       0,
       6,
       on},
      {"the PC character set's bytes sent as UTF-8 (a UTF-8 locale) wrong",
       {Program("\x1b[0;10;11m\xc3\x9a\xc3\x84"), Program("\xc2"), Program("\xbf\x1b[10m\xc2\xb3")},
       {{U"\u250c\u2500\u2510\u00b3"}},
       0,
       4,
       on},
  });
}

// Records what the interpreter asks of the terminal.
class RecordingTerminal : public ScreenTerminal {
 public:
  // Answers are joined in the order they come, so two queries in one write are compared as one
  // string: the status reply followed by the device attributes.
  void Answer(std::string_view bytes) override { replies += bytes; }
  // Copied into a string of its own, because the bytes behind a string_view need not outlast the
  // call.
  void Title(std::string_view title) override { titles.emplace_back(title); }
  std::string replies;
  std::vector<std::string> titles;
};

// Queries are answered and the title set for a program's output only: the
// shell's own text has no one to answer.
TEST_F(ScreenTest, ProgramQueriesAreAnsweredAndTitlesSet) {
  // After "ab\r\ncde" the cursor is at row 1, column 3, and the report counts from 1: "2;4R". The
  // background answer is the blue of StdColors 0x17, ended by ST although the query ended with
  // BEL. "]0" and "]2" set the title while "]1", the icon name, does not. The last case has ANSI
  // on and still expects silence, as its flags are 0.
  const struct {
    const char* fault;
    std::string text;
    int flags;
    std::string replies;
    std::vector<std::string> titles;
  } cases[] = {
      {"cursor position report", "ab\r\ncde\x1b[6n", kScreenTerminal, "\x1b[2;4R", {}},
      {"status and device attributes", "\x1b[5n\x1b[c", kScreenTerminal, "\x1b[0n\x1b[?1;2c", {}},
      {"background colour query",
       "\x1b]11;?\x07",
       kScreenTerminal,
       "\x1b]11;rgb:0000/0000/8080\x1b\\",
       {}},
      {"titles by BEL and by ST",
       "\x1b]0;one\x07\x1b]2;two\x1b\\\x1b]1;icon\x07",
       kScreenTerminal,
       "",
       {"one", "two"}},
      {"a title longer than the buffer not cut",
       "\x1b]2;" + std::string(3000, 'x') + "\x07",
       kScreenTerminal,
       "",
       {std::string(1022, 'x')}},
      {"the shell's own text answered", "\x1b[6n\x1b]0;t\x07", 0, "", {}},
  };
  for (const auto& c : cases) {
    Fresh();
    Configure([](ScreenSettings& s) { s.ansi = true; });
    RecordingTerminal terminal;
    // The buffer gets a pointer to a local object and does not own it. It is set again on each
    // pass because Fresh has made a new buffer without a terminal.
    screen->SetTerminal(&terminal);
    screen->Write(c.text, -1, c.flags);
    EXPECT_EQ(terminal.replies, c.replies) << c.fault;
    EXPECT_EQ(terminal.titles, c.titles) << c.fault;
  }
}

// The text of the screen's rows (from the top row), trailing blanks dropped.
std::vector<std::u32string> ScreenRows(const ScreenBuffer& screen) {
  std::vector<std::u32string> rows;
  for (int r = 0; r <= screen.LastVisibleRow(); ++r) {
    // The loop counts screen rows and RowText wants store rows, hence the added top row.
    std::u32string text = RowText(screen, screen.TopRow() + r);
    while (!text.empty() && text.back() == U' ') text.pop_back();
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Recorded full-screen sessions played into the screen, checked after each
// step: what the screen shows, where the cursor is and whether it shows,
// and the modes the program left. No escape character ever lands in a cell.
TEST_F(ScreenTest, RecordedFullScreenSessions) {
  // Unlike the cases of the other tables, the steps of a session build on each other: the same
  // buffer is kept, and a step's expected state is what the next one starts from.
  struct Step {
    std::string bytes;
    std::vector<std::u32string> rows;
    int cursorRow, cursorColumn;
    bool cursorShown, alternate;
  };
  // Both sessions enter the alternate screen in the second step and leave it in the last. The rows
  // and the cursor position expected at the end are those of the first step, which checks that the
  // normal screen comes back untouched.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } sessions[] = {
      {"an editor opening a file, deleting a character and quitting",
       {
           {"C:\\> vi a.txt\r\n", {U"C:\\> vi a.txt"}, 1, 0, true, false},
           // Start: alternate screen, cursor keys, keypad, colour query,
           // the file and its status line drawn with the cursor hidden.
           {"\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b]11;?\x07\x1b[?25l"
            "\x1b[1;1Hhello\r\n\x1b[34m~\x1b[m\r\n\x1b[34m~\x1b[m\r\n\x1b[34m~\x1b[m\r\n"
            "\x1b[5;1H\"a.txt\" 1L\x1b[1;1H\x1b[?25h",
            {U"hello", U"~", U"~", U"~", U"\"a.txt\" 1L"},
            0,
            0,
            true,
            true},
           // x: the character goes, the line is drawn again.
           {"\x1b[?25l\x1b[1;1H\x1b[P\x1b[5;1H\x1b[K\x1b[1;1H\x1b[?25h",
            {U"ello", U"~", U"~", U"~"},
            0,
            0,
            true,
            true},
           // :q! typed on the last row, then the screen is left.
           {"\x1b[5;1H:q!\r\x1b[?25l\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t\x1b[?25h",
            {U"C:\\> vi a.txt"},
            1,
            0,
            true,
            false},
       }},
      {"a pager showing a file and quitting",
       {
           {"one\r\n", {U"one"}, 1, 0, true, false},
           {"\x1b[?1049h\x1b[?1h\x1b=\r\x1b[Hline 1\r\nline 2\r\nline 3\r\nline 4\r\n"
            "\x1b[7m(END)\x1b[27m\x1b[K",
            {U"line 1", U"line 2", U"line 3", U"line 4", U"(END)"},
            4,
            5,
            true,
            true},
           // Space at the end: the last rows scroll up, the prompt drawn anew.
           {"\r\x1b[K\x1b[M\r\n\x1b[7m(END)\x1b[27m\x1b[K",
            {U"line 2", U"line 3", U"line 4", U"", U"(END)"},
            4,
            5,
            true,
            true},
           {"\r\x1b[K\x1b[?1l\x1b>\x1b[?1049l", {U"one"}, 1, 0, true, false},
       }},
  };
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.name);
    Fresh();
    Configure([](ScreenSettings& s) { s.ansi = true; });
    // The first line of the editor session has 13 characters and would wrap in the ten columns
    // Fresh sets up. The row count stays, as the sessions place their last line at row 5.
    screen->SetWindowSize(40, kRows);
    RecordingTerminal terminal;
    screen->SetTerminal(&terminal);
    for (size_t k = 0; k < session.steps.size(); ++k) {
      const Step& step = session.steps[k];
      SCOPED_TRACE("step " + std::to_string(k));
      screen->Write(step.bytes, -1, kScreenTerminal);
      EXPECT_EQ(ScreenRows(*screen), step.rows);
      CursorIs(step.cursorRow, step.cursorColumn, "cursor");
      EXPECT_EQ(screen->CursorShown(), step.cursorShown);
      EXPECT_EQ(screen->AlternateScreen(), step.alternate);
      // Walks the store from row 0 to five rows below the cursor, a window's height, so lines
      // above the top row are searched too and not just what ScreenRows returns.
      for (int row = 0; row <= screen->CursorRow() + 5; ++row)
        EXPECT_EQ(RowText(*screen, row).find(U'\x1b'), std::u32string::npos) << "row " << row;
    }
  }
}

// The modes a program set end with it: the saved screen comes back, the
// cursor shows and the cursor keys are normal again, and a sequence the
// program left unfinished does not swallow what the shell writes next.
TEST_F(ScreenTest, EndingATerminalSessionEndsTheProgramsModes) {
  Configure([](ScreenSettings& s) { s.ansi = true; });
  screen->Write("kept\r\n", -1, 0);
  // Sets one mode after another: alternate screen, hidden cursor, application cursor keys, line
  // drawing, and a scrolling region of rows 2 to 3. It then stops in the middle of a colour
  // sequence, after ESC[3, so the parser too is left with something pending.
  screen->Write("\x1b[?1049h\x1b[?25l\x1b[?1h\x1b(0\x1b[2;3rdrawn\x1b[3", -1, kScreenTerminal);
  // Stops the test here if the alternate screen was not entered, since the checks after
  // EndTerminalSession would then prove nothing.
  ASSERT_TRUE(screen->AlternateScreen());
  EXPECT_TRUE(screen->ApplicationCursorKeys());
  EXPECT_FALSE(screen->CursorShown());
  screen->EndTerminalSession();
  EXPECT_FALSE(screen->AlternateScreen());
  EXPECT_FALSE(screen->ApplicationCursorKeys());
  EXPECT_TRUE(screen->CursorShown());
  // Each part tests one leftover. With ESC[3 still pending, "1m" would complete it as a red colour
  // and disappear; with line drawing on, "q" would become a horizontal line; with the region in
  // force, the five line feeds would scroll inside it and not carry "end" from row 1 to row 6.
  screen->Write("1mq\r\n\n\n\n\nend", -1, 0);
  // Text, not a colour; not line drawing; line feeds not held in a region.
  EXPECT_EQ(RowText(*screen, 0), U"kept");
  EXPECT_EQ(RowText(*screen, 1), U"1mq");
  EXPECT_EQ(RowText(*screen, 6), U"end");
}

TEST_F(ScreenWriteTest, TextDecoding) {
  // The replacement counts matter. "\xe2\x94" is a valid start of a character, so both bytes
  // become one U+FFFD and the z after them survives. 0xC0 can start nothing, so "\xc0\xaf" gives
  // two. 0xED may not be followed by 0xA0, so the three bytes of the surrogate give three.
  const struct {
    const char* fault;
    int codePage;
    std::vector<std::string> writes;
    std::u32string row;
  } cases[] = {
      {"character split between writes not joined", kCodePageUtf8, {"a\xc3", "\xa9z"}, U"a\u00e9z"},
      {"four-byte character split three ways",
       kCodePageUtf8,
       {"\xf0\x9f", "\x98", "\x80"},
       Wide(U"\U0001F600_")},
      {"invalid byte not replaced", kCodePageUtf8, {"a\xffz"}, U"a\uFFFDz"},
      {"broken sequence swallowed the next character", kCodePageUtf8, {"\xe2\x94z"}, U"\uFFFDz"},
      {"overlong form accepted", kCodePageUtf8, {"\xc0\xaf"}, U"\uFFFD\uFFFD"},
      {"surrogate accepted", kCodePageUtf8, {"\xed\xa0\x80"}, U"\uFFFD\uFFFD\uFFFD"},
      {"code page 437 box bytes not mapped",
       kCodePage437,
       {"\xc9\xcd\xbb\xb3"},
       U"\u2554\u2550\u2557\u2502"},
      {"code page 850 read as 437", kCodePage850, {"\x9b\xd5"}, U"\u00f8\u0131"},
  };
  for (const auto& c : cases) {
    Fresh();
    // Set for each case, since the page is shared by the process and Fresh leaves the one from the
    // case before.
    ASSERT_TRUE(SetCodePage(c.codePage));
    for (const std::string& text : c.writes) screen->Write(text, -1, 0);
    EXPECT_TRUE(GridIs(*screen, {{c.row}})) << c.fault;
  }
}

TEST(ScreenCodePages, TablesRoundTripAndUnknownPages) {
  for (int page : {kCodePage437, kCodePage850}) {
    // Going there and back for all 256 bytes shows that a table has no duplicates: if two bytes
    // led to the same character, the way back could return just one of them and the other would
    // fail.
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t character = CodePageToUnicode(page, static_cast<uint8_t>(byte));
      EXPECT_EQ(UnicodeToCodePage(page, character), byte)
          << "code page " << page << " byte " << byte << ": duplicate or missing entry";
    }
  }
  EXPECT_EQ(UnicodeToCodePage(kCodePage437, U'\u00f8'), -1) << "a character 437 lacks";
  EXPECT_EQ(UnicodeToCodePage(kCodePageUtf8, U'\u2502'), -1) << "no single byte in UTF-8";
  // Compared with whatever page was in force, because this test has no fixture that sets one. A
  // refused page must leave it unchanged.
  const int before = CurrentCodePage();
  EXPECT_FALSE(SetCodePage(1252)) << "an unsupported page accepted";
  EXPECT_EQ(CurrentCodePage(), before);
}

// ---- Discarding old lines ----------------------------------------------------------

TEST_F(ScreenTest, FullStoreDiscardsAnEighthOfOldLinesAtOnce) {
  // With six cells to a line the store takes about 2666 lines, so the first discard has to come
  // well before the limit of 5000 in the loop.
  constexpr size_t kStore = 16000;
  ASSERT_TRUE(screen->Resize(kStore, kWidth));
  // Lines "L0000", "L0001"...: six cells each with their ends.
  auto line = [](int n) {
    char text[8];
    std::snprintf(text, sizeof text, "L%04d", n);
    return std::string(text);
  };
  int written = 0;
  // As long as nothing has gone, the cursor is on the empty row after the last line, and its
  // number equals the lines written. The loop ends at the first write after which it is lower. The
  // limit keeps a store that discards nothing from looping on.
  for (; written < 5000 && screen->CursorRow() == written; ++written)
    screen->Write(line(written) + "\r\n", -1, 0);
  ASSERT_LT(written, 5000) << "nothing was discarded";

  // The cursor row fell by the lines discarded, all at once.
  const std::u32string first = RowText(*screen, 0);
  ASSERT_EQ(first.size(), 5u);
  // Line n was written to row n, so the number in the line now at row 0 is the count of lines
  // gone. The size check above makes sure there are four digits to read after the "L".
  const int discarded = std::stoi(std::string(first.begin() + 1, first.end()));
  EXPECT_EQ(screen->CursorRow(), written - discarded);
  EXPECT_EQ(RowText(*screen, screen->CursorRow() - 1), Ascii(line(written - 1)));
  // An eighth is 16000 / 8 = 2000 cells. Whole lines of six cells cannot match that exactly: 333
  // lines make 1998 and 334 make 2004. The tolerance of 16 allows for such rounding.
  EXPECT_NEAR(discarded * 6, static_cast<int>(kStore / 8), 16)
      << "not about an eighth of the store in whole lines";
  EXPECT_NE(std::find(client.events.begin(), client.events.end(),
                      "range " + std::to_string(screen->TopRow()) + "," +
                          std::to_string(screen->CursorRow())),
            client.events.end())
      << "the scroll range not told the lower rows";

  // One write larger than the whole store goes through; its end is kept.
  std::string flood;
  // 4000 lines of six cells are 24000, half as much again as the store, so old lines have to go
  // while this one write is under way. The text ends in a line break, which puts the last line one
  // row above the cursor.
  for (int n = 0; n < 4000; ++n) flood += line(n) + "\r\n";
  screen->Write(flood, -1, 0);
  EXPECT_EQ(RowText(*screen, screen->CursorRow() - 1), U"L3999");
  EXPECT_EQ(RowText(*screen, screen->CursorRow() - 2), U"L3998");
  EXPECT_LT(screen->Used(), kStore);
}

// ---- Positioned writes, read-back and fills ---------------------------------------------

TEST_F(ScreenTest, PositionedWrites) {
  // In the overrun case columns 8 and 9 take "wx", and "yz" continues at row 1, replacing the C. A
  // count of -3 changes the attributes of three cells and leaves their text. "a\tb" reports nine
  // cells, since the tab counts as its seven blanks. FillRegion takes inclusive corners: columns 2
  // to 4 are three cells, and row 9 is cut to row 4, the last one visible.
  const struct {
    const char* fault;
    std::function<void(ScreenBuffer&)> action;
    std::vector<GridRow> grid;
    int cursorRow, cursorColumn;
    std::vector<std::string> cells;  // CellsWritten calls
  } cases[] = {
      {"short line not lengthened before the write",
       [](ScreenBuffer& s) { s.WriteAt(0, 5, U"xy", 2, 0x1F); },
       {{U"AB   xy   ", "00 00 00 00 00 1f 1f 00 00 00"}, {U"C"}},
       0,
       7,
       {"cells 0,5 x2"}},
      {"write ran over the next line's end",
       [](ScreenBuffer& s) { s.WriteAt(0, 8, U"wxyz", 4, -1); },
       {{U"AB      wx"}, {U"yz        "}},
       1,
       2,
       {"cells 0,8 x4"}},
      {"negative count wrote text or missed the attributes",
       [](ScreenBuffer& s) { s.WriteAt(1, 0, {}, -3, 0x4E); },
       {{U"AB"}, {U"C         ", "4e 4e 4e 00 00 00 00 00 00 00"}},
       1,
       3,
       {"cells 1,0 x3"}},
      {"tab in positioned text not expanded",
       [](ScreenBuffer& s) { s.WriteAt(0, 0, U"a\tb", 3, -1); },
       {{U"a       b "}, {U"C"}},
       0,
       9,
       {"cells 0,0 x9"}},
      {"write to the last column did not wrap the position",
       [](ScreenBuffer& s) { s.WriteAt(0, 9, U"z", 1, -1); },
       {{U"AB       z"}, {U"C"}},
       1,
       0,
       {"cells 0,9 x1"}},
      {"move inside a short line lengthened it",
       [](ScreenBuffer& s) { s.GotoXY(0, 1); },
       {{U"AB"}, {U"C"}},
       0,
       1,
       {"cells 0,1 x0"}},
      {"move past a line's end did not make the cell",
       [](ScreenBuffer& s) { s.GotoXY(1, 5); },
       {{U"AB"}, {U"C         "}},
       1,
       5,
       {"cells 1,5 x0"}},
      {"move outside the screen not clamped",
       [](ScreenBuffer& s) { s.GotoXY(-3, 20); },
       {{U"AB        "}, {U"C"}},
       0,
       9,
       {"cells 0,9 x0"}},
      {"fill not stopped at the last visible row, or wrong width",
       [](ScreenBuffer& s) { s.FillRegion(3, 2, 9, 4, 0x20); },
       {{U"AB"},
        {U"C"},
        {U""},
        {U"          ", "00 00 20 20 20 00 00 00 00 00"},
        {U"          ", "00 00 20 20 20 00 00 00 00 00"}},
       4,
       5,
       {"cells 3,2 x3", "cells 4,2 x3"}},
  };
  for (const auto& c : cases) {
    Fresh();
    // The starting point of each case: "AB" in row 0, "C" in row 1 and the cursor on the empty row
    // 2. The events of this write are dropped so that they do not mix with those of the action.
    screen->Write("AB\r\nC\r\n", -1, 0);
    client.events.clear();
    c.action(*screen);
    EXPECT_TRUE(GridIs(*screen, c.grid)) << c.fault;
    CursorIs(c.cursorRow, c.cursorColumn, c.fault);
    std::vector<std::string> cells;
    // Picks out the CellsWritten lines and ignores repaints, cursor moves and flushes, which have
    // a test of their own.
    for (const std::string& event : client.events) {
      if (event.rfind("cells", 0) == 0) cells.push_back(event);
    }
    EXPECT_EQ(cells, c.cells) << c.fault;
  }
}

TEST(ScreenRead, CellsPastTheLineEndAreBlanksInTheDefaultColours) {
  // The inverse attribute swaps the two digits, 0x17 to 0x71 and 0xF0 to 0x0F. Where the default
  // attribute is 0 it is expected as 0x70. System colours count here only if the palette holds
  // them; a colour sequence, by contrast, starts from the nearest palette colour.
  const struct {
    const char* fault;
    uint8_t stdColors;
    uint32_t systemText, systemWindow;
    uint8_t blank;    // attribute of a blank past the line's end
    uint8_t inverse;  // the selection's attribute
  } cases[] = {
      {"StdColors not used for the default colours", 0x17, 0x000000, 0xFFFFFF, 0x17, 0x71},
      {"system colours not found in the palette", 0, 0x000000, 0xFFFFFF, 0xF0, 0x0F},
      {"colours outside the palette not read as 0", 0, 0x123456, 0x654321, 0x00, 0x70},
  };
  for (const auto& c : cases) {
    ScreenSettings settings;
    settings.stdColors = c.stdColors;
    ScreenBuffer screen(settings);
    ASSERT_TRUE(screen.Resize(kCells, kWidth));
    screen.SetSystemColors(c.systemText, c.systemWindow);
    screen.Write("AB", 0x1E, 0);

    // Columns 1 to 3 of a line of two characters: the B with its own colour, then two cells that
    // were never stored and must come back as blanks in the default attribute.
    const std::vector<ScreenCell> cells = screen.ReadCells(0, 1, 3);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].character, U'B') << c.fault;
    EXPECT_EQ(cells[0].attribute, 0x1E) << c.fault;
    for (int k : {1, 2}) {
      EXPECT_EQ(cells[k].character, U' ') << c.fault;
      EXPECT_EQ(cells[k].attribute, c.blank) << c.fault;
    }
    const std::vector<ScreenCell> beyond = screen.ReadCells(3, 7, 1);
    EXPECT_EQ(beyond[0].attribute, c.blank) << c.fault << ": a row past the last line";
    EXPECT_EQ(screen.InverseAttribute(), c.inverse) << c.fault;
  }
}

// ---- Wide characters ------------------------------------------------------------

TEST_F(ScreenWriteTest, WideCharactersAndCombiningMarks) {
  // After "漢字" three backspaces lead from column 4 to column 1, the second half of the first
  // character. An x there leaves half a character at column 0, which has to become a blank. A wide
  // character written there covers columns 1 and 2, breaking both neighbours, so columns 0 and 3
  // turn blank. At column 9 there is no room for two cells: a blank fills it and the character
  // starts the next row.
  Run({
      {"a wide character not given two cells", {{"漢字ab"}}, {{Wide(U"漢_字_ab")}}, 0, 6},
      {"a wide character split over the line's end",
       {{"012345678漢"}},
       {{U"012345678 "}, {Wide(U"漢_")}},
       1,
       2},
      {"a wide character filling the line's last two cells did not wrap",
       {{"01234567漢"}},
       {{Wide(U"01234567漢_")}},
       1,
       0},
      {"overwriting a first half left the second", {{"漢字\ra"}}, {{Wide(U"a 字_")}}, 0, 1},
      {"an ASCII run ending on a first half left the second", {{"漢字\rabc"}}, {{U"abc "}}, 0, 3},
      {"overwriting a second half left the first", {{"漢字\b\b\bx"}}, {{Wide(U" x字_")}}, 0, 2},
      {"a character beyond ASCII over a second half left the first",
       {{"漢字\b\b\bé"}},
       {{Wide(U" é字_")}},
       0,
       2},
      {"a wide character over the halves of two left a half of each",
       {{"漢字\b\b\b仮"}},
       {{Wide(U" 仮_ ")}},
       0,
       3},
      {"a combining mark not joined to the character before", {{"e\xcc\x81x"}}, {{U"éx"}}, 0, 2},
      {"a mark with no composed form took a cell", {{"x\xcc\x81y"}}, {{U"xy"}}, 0, 2},
      {"two marks not joined one after the other", {{"u\xcc\x88\xcc\x84"}}, {{U"ǖ"}}, 0, 1},
      {"a mark at a row's start joined the cell under the cursor",
       {{"ab\r\xcc\x81"}},
       {{U"ab"}},
       0,
       0},
      {"Hangul letters not joined into a syllable",
       {{"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab"}},
       {{Wide(U"한_")}},
       0,
       2},
      {"repeating a wide character repeated its second half",
       {{"漢\x1b[2b"}},
       {{Wide(U"漢_漢_漢_")}},
       0,
       6,
       true},
      {"a wide character of the write's colours kept another in its second cell",
       {{"漢", 0x1E}},
       {{Wide(U"漢_"), "1e 1e"}},
       0,
       2},
  });
}

TEST_F(ScreenTest, WideCharactersInPositionedWritesAndReadBack) {
  // The action starts from "AB漢字": columns 2 and 3 hold the first wide character, 4 and 5 the
  // second, and the cursor is at column 6.
  const struct {
    const char* fault;
    std::function<void(ScreenBuffer&)> action;
    std::vector<GridRow> grid;
    int cursorRow, cursorColumn;
  } cases[] = {
      {"a wide character in the last column split over two rows",
       [](ScreenBuffer& s) { s.WriteAt(0, 9, U"漢", 1, -1); },
       {{Wide(U"AB漢_字_    ")}, {Wide(U"漢_        ")}},
       1,
       2},
      {"a positioned write over a second half left the first",
       [](ScreenBuffer& s) { s.WriteAt(0, 3, U"x", 1, -1); },
       {{Wide(U"AB x字_")}},
       0,
       4},
      {"a wide character written over a first half left the second",
       [](ScreenBuffer& s) { s.WriteAt(0, 1, U"仮", 1, -1); },
       {{Wide(U"A仮_ 字_")}},
       0,
       3},
      {"a blank over a first half left the second",
       [](ScreenBuffer& s) { s.WriteAt(0, 4, U" ", 1, -1); },
       {{Wide(U"AB漢_  ")}},
       0,
       5},
      {"cells read back and written back were not the same cells",
       [](ScreenBuffer& s) {
         std::u32string text;
         for (const ScreenCell& cell : s.ReadCells(0, 0, 6)) text += cell.character;
         // The text read back includes the continuation cells, so its six units stand for six
         // cells. Writing them must not give each wide character a further cell, or the line would
         // grow and the cursor would pass column 6.
         s.WriteAt(0, 0, text, static_cast<int>(text.size()), -1);
       },
       {{Wide(U"AB漢_字_")}},
       0,
       6},
      {"a second half alone written back was not a blank",
       [](ScreenBuffer& s) {
         // Reads columns 3 to 5: the second half of the first character, then the whole second
         // one. Written at column 7, the lone half has nothing before it to belong to and becomes
         // a blank, while the whole character fills columns 8 and 9. That completes the line, so
         // the cursor goes to 1,0.
         const std::vector<ScreenCell> cells = s.ReadCells(0, 3, 3);
         std::u32string text;
         for (const ScreenCell& cell : cells) text += cell.character;
         s.WriteAt(0, 7, text, static_cast<int>(text.size()), -1);
       },
       {{Wide(U"AB漢_字_  字_")}},
       1,
       0},
  };
  for (const auto& c : cases) {
    Fresh();
    screen->Write("AB漢字", -1, 0);
    c.action(*screen);
    EXPECT_TRUE(GridIs(*screen, c.grid)) << c.fault;
    CursorIs(c.cursorRow, c.cursorColumn, c.fault);
  }
  // The last case has changed its buffer, so reading starts again from a new one.
  Fresh();
  screen->Write("AB漢字", -1, 0);
  const std::vector<ScreenCell> cells = screen->ReadCells(0, 2, 4);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].character, U'漢');
  EXPECT_EQ(cells[1].character, kWideContinuation) << "a second half read as a character";
  EXPECT_EQ(cells[3].character, kWideContinuation);
}

// ---- Clearing, following the cursor and resizing------------------------------------------------

TEST_F(ScreenTest, ClearWithAndWithoutScrollBack) {
  screen->Write("a\r\nb\r\nc", -1, 0);
  client.events.clear();
  screen->Clear(true);
  CursorIs(0, 0, "clear with scroll-back");
  // The cursor was in row 2, and clearing makes that row the top of the screen. "a" and "b" stay
  // above it in the store, and just the "c" is gone.
  EXPECT_EQ(screen->TopRow(), 2);
  EXPECT_TRUE(GridIs(*screen, {{U"a"}, {U"b"}}))
      << "the current line not cleared, or lines above lost";
  EXPECT_EQ(client.events.front(), "cleared");
  // One row back moves the top row from 2 to 1, so screen row 0 now reads the "b".
  screen->ScrollRows(ScrollAction::LineBack, 0);
  EXPECT_EQ(screen->ReadCells(0, 0, 1)[0].character, U'b') << "scroll-back not reachable";

  screen->Write("d", -1, 0);
  client.events.clear();
  screen->Clear(false);
  EXPECT_TRUE(GridIs(*screen, {})) << "the scroll-back kept";
  EXPECT_EQ(screen->TopRow(), 0);
  EXPECT_EQ(screen->CursorRow(), 0);
  EXPECT_EQ(client.events.front(), "cleared all");
}

TEST_F(ScreenTest, ViewFollowsTheCursorInScrollLinesJumps) {
  // The expected top rows follow cursor row - visible rows + jump, where the jump is ScrollLines
  // limited to half the window. For 12 line feeds in 5 rows with a jump of 2 that is 12 - 5 + 2 =
  // 9. ScrollLines 16 in 5 rows is cut to 2, giving 5 - 5 + 2 = 2. After 4 line feeds the cursor
  // is in the last visible row and nothing moves.
  const struct {
    const char* fault;
    int visibleRows;
    int scrollLines;
    int lineFeeds;
    int top;
  } cases[] = {
      {"view moved while the cursor was in it", 5, 2, 4, 0},
      {"view did not follow the cursor", 5, 1, 5, 1},
      {"jump ignored ScrollLines", 10, 3, 10, 3},
      {"jump not capped at half the window", 5, 16, 5, 2},
      {"several rows at once not caught up", 5, 2, 12, 9},
  };
  for (const auto& c : cases) {
    Fresh();
    screen->SetWindowSize(kWidth, c.visibleRows);
    Configure([&c](ScreenSettings& s) { s.scrollLines = c.scrollLines; });
    std::string lines;  // one write: the view catches up in one jump
    // Line n starts with the number n, so the first character on the screen tells which line is at
    // the top. This works for single digits, and the top rows in the table stay below 10.
    for (int n = 0; n < c.lineFeeds; ++n) lines += std::to_string(n) + "\n";
    screen->Write(lines, -1, 0);
    EXPECT_EQ(screen->TopRow(), c.top) << c.fault;
    EXPECT_EQ(screen->ReadCells(0, 0, 1)[0].character, U'0' + c.top % 10)
        << c.fault << ": top line and top row disagree";
  }
}

TEST_F(ScreenTest, ResizeKeepsContents) {
  auto line = [](int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return std::string(text);
  };
  ASSERT_TRUE(screen->Resize(16000, kWidth));
  // Three digits and a line end make four cells, so 1000 lines take 4000 cells and fit without a
  // discard. Row n then holds line n until the store shrinks.
  for (int n = 0; n < 1000; ++n) screen->Write(line(n) + "\n", 0x1E, 0);
  ASSERT_EQ(screen->CursorRow(), 1000);

  ASSERT_TRUE(screen->Resize(20000, kWidth));
  EXPECT_EQ(screen->CursorRow(), 1000) << "growing lost lines";
  EXPECT_EQ(RowText(*screen, 500), U"500");
  EXPECT_EQ(screen->Row(500).attributes[0], 0x1E);

  // Shrinking below the cells in use: the oldest lines go, the newest stay.
  ASSERT_TRUE(screen->Resize(2500, kWidth));
  EXPECT_EQ(screen->Cells(), 2500u) << "the store did not shrink";
  // The number of lines left, as the cursor is on the empty row after them. 2500 cells hold at
  // most 625 lines of four cells, so the upper bound of 1000 below must be met.
  const int kept = screen->CursorRow();
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, 1000);
  for (int row : {0, kept / 2, kept - 1})
    EXPECT_EQ(RowText(*screen, row), Ascii(line(1000 - kept + row))) << "row " << row;
  screen->Write("new", -1, 0);
  EXPECT_EQ(RowText(*screen, kept), U"new") << "writing after the shrink";
}

// ---- What the client is told -------------------------------------------------------------------

TEST_F(ScreenTest, ClientIsToldEveryChange) {
  // Lists are compared whole, so a missing, extra or misplaced call fails. The shared pattern is
  // to hide the cursor if the text has a line feed, tell the new view or range, repaint the rows,
  // then place the cursor and flush. Each case starts with "AB" written and the cursor at 0,2.
  const struct {
    const char* fault;
    std::function<void(ScreenBuffer&)> action;
    std::vector<std::string> events;
  } cases[] = {
      {"a write on one row not repainted from its first column",
       [](ScreenBuffer& s) { s.Write("CD", -1, 0); },
       {"rows 0-0 from 2", "cursor 0,4", "flush"}},
      {"a wrapped write not repainted from column 0, or the range not told",
       [](ScreenBuffer& s) { s.Write("0123456789", -1, 0); },
       {"range 0,1", "rows 0-1 from 0", "cursor 1,2", "flush"}},
      {"line feed did not hide the cursor while writing",
       [](ScreenBuffer& s) { s.Write("\r\nE", -1, 0); },
       {"hidden 0,2", "range 0,1", "rows 1-1 from 0", "cursor 1,1", "flush"}},
      {"BEL not sounded",
       [](ScreenBuffer& s) { s.Write("\a", -1, 0); },
       {"bell", "rows 0-0 from 2", "cursor 0,3", "flush"}},
      {"a positioned write not told as cells",
       [](ScreenBuffer& s) { s.WriteAt(0, 1, U"xy", 2, 0x1F); },
       {"cells 0,1 x2", "rows 0-0 from 1", "cursor 0,3", "flush"}},
      {"deferred updates flushed or moved the cursor",
       [](ScreenBuffer& s) {
         // While updates are deferred the changed rows are still told, but the cursor and the
         // flush are held back until the deferral is lifted.
         s.DeferUpdates(true);
         s.Write("z", -1, 0);
       },
       {"rows 0-0 from 2"}},
      {"lifting the deferral did not flush",
       [](ScreenBuffer& s) {
         s.DeferUpdates(true);
         s.Write("z", -1, 0);
         s.DeferUpdates(false);
       },
       {"rows 0-0 from 2", "cursor 0,3", "flush"}},
      {"writer did not wait while paused, or stayed deferred during the wait",
       [](ScreenBuffer& s) {
         s.DeferUpdates(true);
         // The write has to wait for the pause to end, and the recording client ends it from
         // inside WaitWhilePaused. No cursor or flush follows, which shows that the deferral is in
         // force again after the wait.
         s.SetPaused(true);
         s.Write("z", -1, 0);
       },
       {"wait", "rows 0-0 from 2"}},
      {"view scroll not told",
       [](ScreenBuffer& s) { s.Write("\n\n\n\n\n", -1, 0); },
       {"hidden 0,2", "view 2", "range 2,5", "cursor 5,0", "flush"}},
  };
  for (const auto& c : cases) {
    Fresh();
    screen->Write("AB", -1, 0);
    client.events.clear();
    c.action(*screen);
    EXPECT_EQ(client.events, c.events) << c.fault;
  }
}

// ---- The view ----------------------------------------------------------------------------------

// A window's view: the screen reports to it, and it to the recording client.
class ScreenViewTest : public ScreenTest {
 protected:
  // To be called after each Fresh: that replaces the buffer the old view refers to and attaches
  // the recording client directly. The view is put in between here, so from now on the events are
  // what the view passes on.
  void Show() {
    view = std::make_unique<ScreenView>(*screen, client);
    screen->SetClient(view.get());
    client.events.clear();
  }
  std::u32string Marked() const {
    std::u32string text;
    // The bar after each line makes line ends visible and tells an empty line from no selection,
    // which gives an empty string.
    for (const std::u32string& line : view->SelectedLines()) text += line + U"|";
    return text;
  }
  std::unique_ptr<ScreenView> view;
};

TEST_F(ScreenViewTest, ScrollingTheView) {
  ASSERT_TRUE(screen->Resize(kCells, 2 * kWidth));  // wider than the window
  Show();
  for (int n = 0; n < 20; ++n)
    screen->Write(std::string(1, static_cast<char>('a' + n)) + "\n", -1, 0);
  // Written one line at a time, the view jumps two rows whenever the cursor leaves it: the top
  // goes to 2 at row 5, to 4 at row 7 and so on to 16 at row 19. Row 20 is then still inside rows
  // 16 to 20.
  ASSERT_EQ(view->TopRow(), 16);
  // The steps follow one another on the same view. A page back is four rows, from 16 to 12, so one
  // row of the old page stays in sight. A page sideways is half of the ten visible columns, and
  // the furthest left column is 20 - 10 = 10.
  const struct {
    const char* fault;
    ScrollAxis axis;
    ScrollAction action;
    int position;
    int expected;
  } steps[] = {
      {"page back not the window's rows", ScrollAxis::Vertical, ScrollAction::PageBack, 0, 12},
      {"line back", ScrollAxis::Vertical, ScrollAction::LineBack, 0, 11},
      {"position not clamped to the cursor row", ScrollAxis::Vertical, ScrollAction::Position, 100,
       20},
      {"position not clamped to 0", ScrollAxis::Vertical, ScrollAction::Position, -5, 0},
      {"line back went above the first row", ScrollAxis::Vertical, ScrollAction::LineBack, 0, 0},
      {"sideways page not half the visible columns", ScrollAxis::Horizontal,
       ScrollAction::PageForward, 0, 5},
      {"sideways position not clamped to width - visible columns", ScrollAxis::Horizontal,
       ScrollAction::Position, 50, 10},
  };
  for (const auto& step : steps) {
    view->Scroll(step.axis, step.action, step.position);
    const bool vertical = step.axis == ScrollAxis::Vertical;
    EXPECT_EQ(vertical ? view->TopRow() : view->LeftColumn(), step.expected) << step.fault;
    // At top row 20 the screen starts with the cursor's empty line, which has no letter to
    // compare. In the rows above, row n holds the letter 'a' + n.
    if (vertical && view->TopRow() < 20) {
      EXPECT_EQ(screen->ReadCells(0, 0, 1)[0].character, U'a' + view->TopRow())
          << step.fault << ": top line and top row disagree";
    }
  }
  // The steps have ended at top row 0 and left column 10, the limits in both directions, so
  // neither scroll below can move anything.
  client.events.clear();
  view->Scroll(ScrollAxis::Vertical, ScrollAction::LineBack, 0);
  view->Scroll(ScrollAxis::Horizontal, ScrollAction::PageForward, 0);
  EXPECT_TRUE(client.events.empty()) << "a scroll that changed nothing was reported";
}

// Scrolled back, the screen's rows are the ones shown: positioned writes and
// read-back address them, and only the write path brings the view back to
// the cursor.
TEST_F(ScreenViewTest, WritingWhileScrolledBack) {
  // The window shows store rows 12 to 16 while the cursor is in row 20. Plain text goes to the
  // cursor and the top becomes 20 - 5 + 2 = 17. WriteAt(0, 0) addresses store row 12. GotoXY(2, 0)
  // puts the cursor in row 14, which is in sight, so the write after it leaves the view where it
  // is.
  const struct {
    const char* fault;
    std::function<void(ScreenBuffer&)> action;
    int top;
    int row;  // a store row, and the character at its start
    char32_t character;
  } cases[] = {
      {"a write did not bring the view back to the cursor",
       [](ScreenBuffer& s) { s.Write("x", -1, 0); }, 17, 20, U'x'},
      {"a positioned write missed the top row shown, or moved the view",
       [](ScreenBuffer& s) { s.WriteAt(0, 0, U"Z", 1, -1); }, 12, 12, U'Z'},
      {"a move and a write inside the rows shown moved the view",
       [](ScreenBuffer& s) {
         s.GotoXY(2, 0);
         s.Write("Y", -1, 0);
       },
       12, 14, U'Y'},
  };
  for (const auto& c : cases) {
    Fresh();
    Show();
    for (int n = 0; n < 20; ++n)
      screen->Write(std::string(1, static_cast<char>('a' + n)) + "\n", -1, 0);
    view->Scroll(ScrollAxis::Vertical, ScrollAction::PageBack, 0);
    ASSERT_EQ(view->TopRow(), 12);
    ASSERT_EQ(screen->ReadCells(0, 0, 1)[0].character, U'm') << "read-back not from the top row";
    c.action(*screen);
    EXPECT_EQ(view->TopRow(), c.top) << c.fault;
    EXPECT_EQ(RowText(*screen, c.row).substr(0, 1), std::u32string(1, c.character)) << c.fault;
  }
}

TEST_F(ScreenViewTest, SelectionKeepsToItsCells) {
  const struct {
    const char* fault;
    // Store positions; the start cell is included and the end cell is not. From {0, 1} to {2, 1}
    // takes "B", the whole of "CD" and the "E". An end at column 0 takes nothing of its line, so
    // that line is left out altogether.
    ScreenPoint start, end;
    std::function<void(ScreenBuffer&)> action;
    std::u32string marked;  // the lines, each followed by |
  } cases[] = {
      {"lines across not taken whole, or the ends wrong",
       {0, 1},
       {2, 1},
       [](ScreenBuffer&) {},
       U"B|CD|E|"},
      {"ends given the other way round", {2, 1}, {0, 1}, [](ScreenBuffer&) {}, U"B|CD|E|"},
      {"an end at a line's first column took that line",
       {0, 1},
       {2, 0},
       [](ScreenBuffer&) {},
       U"B|CD|"},
      {"a positioned write lengthening an earlier line moved the selection",
       {1, 0},
       {1, 2},
       [](ScreenBuffer& s) { s.WriteAt(0, 5, U"x", 1, -1); },
       U"CD|"},
      {"text written at an earlier line's end moved the selection",
       {1, 0},
       {1, 2},
       [](ScreenBuffer& s) {
         // Adds two cells to row 0, before the marked line in the store. The selection has to stay
         // with "CD" and not with the cells' old places.
         s.GotoXY(0, 2);
         s.Write("ZZ", -1, 0);
       },
       U"CD|"},
      {"clearing the screen kept the selection",
       {1, 0},
       {1, 2},
       [](ScreenBuffer& s) { s.Clear(true); },
       U""},
  };
  for (const auto& c : cases) {
    Fresh();
    Show();
    screen->Write("AB\r\nCD\r\nEF", -1, 0);
    view->SetSelection(c.start, c.end);
    c.action(*screen);
    EXPECT_EQ(Marked(), c.marked) << c.fault;
  }
  // Uses the buffer of the last case, where Clear(true) kept "AB" in row 0 as scroll-back, so
  // there are two cells to mark.
  view->SetSelection({0, 0}, {0, 2});
  EXPECT_TRUE(view->Selected(0, 1));
  EXPECT_FALSE(view->Selected(0, 2)) << "the end cell painted as marked";
  view->SetSelection({0, -1}, {0, 2});
  EXPECT_FALSE(view->HasSelection()) << "a place outside the store marked";
}

TEST_F(ScreenViewTest, SelectionMovesUpWhenOldLinesAreDiscarded) {
  ASSERT_TRUE(screen->Resize(16000, kWidth));
  Show();
  auto write = [this](int from, int to) {
    for (int n = from; n < to; ++n) {
      char text[8];
      std::snprintf(text, sizeof text, "L%04d", n);
      screen->Write(std::string(text) + "\r\n", -1, 0);
    }
  };
  write(0, 2000);
  const int row = screen->CursorRow() - 1;
  view->SetSelection({row, 0}, {row, 5});
  ASSERT_EQ(Marked(), U"L1999|");
  write(2000, 4000);
  ASSERT_LT(screen->CursorRow(), 4000) << "nothing was discarded";
  EXPECT_EQ(Marked(), U"L1999|") << "the selection did not move up with its line";
  EXPECT_LT(view->SelectionStart().row, row);

  // Marks the two oldest lines, the first to go when the store next fills up; with their cells
  // gone there is nothing left for the selection to mean.
  view->SetSelection({0, 0}, {1, 2});
  write(4000, 6000);
  EXPECT_FALSE(view->HasSelection()) << "a selection of discarded lines kept";
}

TEST_F(ScreenViewTest, ViewReportsItsOwnMoves) {
  const auto scrolledRight = [](ScreenBuffer&, ScreenView& v) {
    v.Scroll(ScrollAxis::Horizontal, ScrollAction::Position, 10);
  };
  const auto nothing = [](ScreenBuffer&, ScreenView&) {};
  const struct {
    const char* fault;
    // "before" brings the view into position and its events are dropped; just those of "action"
    // are compared.
    std::function<void(ScreenBuffer&, ScreenView&)> before, action;
    int left;
    std::vector<std::string> events;
  } cases[] = {
      {"a write past the columns shown left the cursor shown",
       nothing,
       [](ScreenBuffer& s, ScreenView&) { s.Write("CD", -1, 0); },
       0,
       {"rows 0-0 from 12", "hidden 0,14", "flush"}},
      {"a sideways scroll not reported as a move, or the cursor hidden inside the columns",
       nothing,
       [](ScreenBuffer&, ScreenView& v) {
         v.Scroll(ScrollAxis::Horizontal, ScrollAction::PageForward, 0);
       },
       5,
       {"view 0", "range 0,0", "cursor 0,12", "flush"}},
      {"a wider window did not pull the left column back",
       scrolledRight,
       [](ScreenBuffer& s, ScreenView&) { s.SetWindowSize(kWidth + 5, kRows); },
       5,
       {"view 0", "range 0,0", "cursor 0,12", "flush"}},
      {"a window size that moved nothing was reported",
       scrolledRight,
       [](ScreenBuffer& s, ScreenView&) { s.SetWindowSize(kWidth, kRows); },
       10,
       {}},
      {"clearing the screen left the view scrolled sideways",
       scrolledRight,
       [](ScreenBuffer& s, ScreenView&) { s.Clear(true); },
       0,
       {"cleared", "view 0", "range 0,0", "cursor 0,0", "flush"}},
  };
  for (const auto& c : cases) {
    Fresh();
    ASSERT_TRUE(screen->Resize(kCells, 2 * kWidth));  // wider than the window
    Show();
    // Twelve characters in a line of 20 columns leave the cursor at column 12, outside the ten
    // columns shown. Scrolled 5 to the right, the view shows columns 5 to 14 and the cursor with
    // them. A window of 15 columns allows a left column of at most 20 - 15 = 5, so 10 is pulled
    // back to 5. Events name the column in the line, not in the window.
    screen->Write("0123456789AB", -1, 0);
    c.before(*screen, *view);
    client.events.clear();
    c.action(*screen, *view);
    EXPECT_EQ(view->LeftColumn(), c.left) << c.fault;
    EXPECT_EQ(client.events, c.events) << c.fault;
  }
}

// ---- The shell's screen ------------------------------------------------------------------------

int CursorColumnAfter(std::string_view text) {
  // Writes to the shell's one screen, where the cursor stays from test to test. The result is
  // meaningful after a ScreenClear, which the caller does first.
  ScreenWrite(text, -1, 0);
  int row = 0, column = 0;
  ScreenGetXY(row, column);
  return column;
}

// A buffer made without settings (the tests, the benchmark) must behave as
// the shell's screen does under the options' defaults.
TEST(ShellScreen, SettingsDefaultsAreTheOptionDefaults) {
  // The option record is shared by the whole test program, so a copy is kept and put back for the
  // tests that follow.
  const ShellOptions saved = *gOptions;
  InitOptions(*gOptions);
  EXPECT_TRUE(TheScreen().Settings() == ScreenSettings{});
  *gOptions = saved;
}

// The shell's screen acts on the option record as it stands when it is used:
// a change made anywhere, even without the settings being applied, counts
// from the next operation on.
TEST(ShellScreen, ActsOnTheOptionsAsTheyStandAtEachUse) {
  // Tab stops of 4 take "b" from column 1 to column 4, leaving the cursor at 5. With ANSI off the
  // escape sequence is stored as five cells, and with the X the cursor is at 6. Red over StdColors
  // 0x17 gives 0x14.
  const struct {
    const char* fault;
    std::function<void(ShellOptions&)> change;
    std::function<int()> observe;
    int expected;
  } cases[] = {
      {"TabStops read before it changed", [](ShellOptions& o) { o.TabStops = 4; },
       [] { return CursorColumnAfter("a\tb"); }, 5},
      {"ANSI switched off still interpreted", [](ShellOptions& o) { o.ANSI = 0; },
       [] { return CursorColumnAfter("\x1b[31mX"); }, 6},
      {"StdColors not where a colour sequence starts from",
       [](ShellOptions& o) { o.StdColors = 0x17; },
       [] {
         ScreenWrite("\x1b[31mX", -1, 0);
         return static_cast<int>(ScreenReadCells(0, 0, 1)[0].attribute);
       },
       0x14},
      {"ScrollLines read before it changed", [](ShellOptions& o) { o.ScrollLines = 1; },
       [] {
         // One line feed more than the last visible row puts the cursor just below the window
         // whatever its height, so the top row afterwards equals the jump: 1 once the change to
         // ScrollLines counts.
         ScreenWrite(std::string(static_cast<size_t>(ScreenLastVisibleRow()) + 1, '\n'), -1, 0);
         return TheScreen().TopRow();
       },
       1},
      {"CursorIns read before it changed", [](ShellOptions& o) { o.CursorIns = 40; },
       [] {
         ScreenSetCursorShape(false);
         return TheScreen().CursorWidthPercent();
       },
       40},
      {"EditMode or CursorOver read before they changed",
       [](ShellOptions& o) {
         o.EditMode = 0;  // overstrike unless toggled
         o.CursorOver = 60;
       },
       [] {
         ScreenSetCursorShape(false);
         return TheScreen().CursorWidthPercent();
       },
       60},
  };
  for (const auto& c : cases) {
    // The order matters: defaults first, then an operation of the screen under those defaults,
    // then the change. Had the screen kept a value from the clear, the observation would show the
    // old setting. The clear also brings the cursor back to column 0, from which the expected
    // columns are counted.
    InitOptions(*gOptions);
    ScreenClear(false);  // the screen has seen the options before the change
    c.change(*gOptions);
    EXPECT_EQ(c.observe(), c.expected) << c.fault;
  }
  // Leaves the defaults and an empty screen behind, so that the last case's EditMode and
  // CursorOver do not reach later tests.
  InitOptions(*gOptions);
  ScreenClear(false);
}

}  // namespace
}  // namespace crvn
