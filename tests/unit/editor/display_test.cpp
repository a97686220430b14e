// The display mapping (cells of each character: tabs, wide characters,
// wrapping) and the drawing, checked against the screen model: after each
// change the model must show exactly the line, however it was drawn.

#include "shell/editor/display.h"

#include <gtest/gtest.h>

#include "shell/console/screen_buffer.h"

namespace crvn {
namespace {

// A cell whose character is zero comes out as `_`, so the expected strings can tell the second
// half of a wide character from a blank.
std::u32string CellsText(const std::vector<DisplayCell>& cells) {
  std::u32string text;
  for (const DisplayCell& cell : cells) text += cell.character ? cell.character : U'_';
  return text;
}

TEST(LineLayoutTest, CellsOfEachCharacter) {
  // `_` stands for the second cell of a wide character.
  const struct {
    std::u32string line;
    // Tabs and wraps depend on both. With startColumn 6, the `a` of "a\tb" stands in column 6 and
    // the tab in column 7, so the stop at column 8 leaves the tab a single cell.
    int startColumn, width;
    std::u32string cells;
    // The first cell of each character, plus one entry for the end of the line, so it is one
    // longer than the line. For "a\tb" from column 0 the tab holds cells 1 to 7, b has cell 8 and
    // the end is 9.
    std::vector<size_t> characterCell;
    const char* what;
  } cases[] = {
      {U"ab", 3, 10, U"ab", {0, 1, 2}, "one cell each"},
      {U"a\tb", 0, 20, U"a       b", {0, 1, 8, 9}, "a tab goes to the next stop"},
      {U"a\tb", 6, 20, U"a b", {0, 1, 2, 3}, "the stop counts from the row's start"},
      {U"\tx", 8, 20, U"        x", {0, 8, 9}, "a tab at a stop takes a whole stop"},
      {U"\t", 5, 7, U"  ", {0, 2}, "a tab ends at the row's end"},
      {U"漢字", 0, 10, U"漢_字_", {0, 2, 4}, "wide characters take two cells"},
      {U"a漢", 2, 4, U"a 漢_", {0, 2, 4}, "a wide character never splits across rows"},
      {U"e\u0301x", 0, 10, U"\u00e9x", {0, 1, 1, 2}, "a combining mark takes no cell"},
      {U"x\u0301y", 0, 10, U"xy", {0, 1, 1, 2}, "a mark without a composed form is not drawn"},
      {U"\u1112\u1161\u11ab", 0, 10, U"\ud55c_", {0, 2, 2, 2}, "Hangul letters are drawn as one"},
      {U"\x01\u0301", 0, 10, U"^A", {0, 2, 2}, "a mark joined a control character's letter"},
      {U"\x01z", 0, 10, U"^Az", {0, 2, 3}, "a control character shows as ^ and its letter"},
  };
  for (const auto& c : cases) {
    LayoutSettings settings;
    settings.startColumn = c.startColumn;
    settings.width = c.width;
    const LineLayout layout = LayOutLine(c.line, settings, 0);
    EXPECT_EQ(CellsText(layout.cells), c.cells) << c.what;
    EXPECT_EQ(layout.characterCell, c.characterCell) << c.what;
  }
  // With stars each character takes one cell, even a wide one: three characters give three stars,
  // not four.
  LayoutSettings stars;
  stars.stars = true;
  EXPECT_EQ(CellsText(LayOutLine(U"pa漢", stars, 0).cells), U"***");
}

// The selection is half open: from 1 to 3 shades cells 1 and 2 and leaves cell 3 in the line's own
// attribute.
TEST(LineLayoutTest, SelectionShade) {
  const LineLayout layout = LayOutLine(U"abcd", LayoutSettings{}, 0x07, 1, 3, 0x70);
  ASSERT_EQ(layout.cells.size(), 4u);
  EXPECT_EQ(layout.cells[0].attribute, 0x07);
  EXPECT_EQ(layout.cells[1].attribute, 0x70);
  EXPECT_EQ(layout.cells[2].attribute, 0x70);
  EXPECT_EQ(layout.cells[3].attribute, 0x07);
}

// A screen model 10 columns wide with a prompt of 3 cells, on which the
// display draws a line through a series of edits.
class DrawnLine {
 public:
  explicit DrawnLine(bool addressing = true) {
    ScreenSettings settings;
    settings.screenColumns = 10;
    settings.storeCells = 4000;
    screen_.Configure(settings);
    screen_.SetWindowSize(10, 6);
    screen_.EnsureStore();
    // The prompt leaves the model's cursor in column 3. The layout's startColumn and the first
    // argument of Start must say the same, or the display's idea of the cursor parts from the
    // model's.
    screen_.Write("p> ", -1, 0);
    layout_.width = 10;
    layout_.startColumn = 3;
    display_.Start(3, 10, addressing, 1208);
  }

  // The cursor is a character index from 0 to the length of the text. It goes through
  // characterCell because the display counts in cells.
  void Show(const std::u32string& text, size_t cursor) {
    LineLayout layout = LayOutLine(text, layout_, 0);
    std::vector<DisplayPiece> pieces;
    // A false result means that the line now begins in another column. The cells were laid out for
    // the old column, so tabs and wraps have to be worked out again before the second try, which
    // adds to the same pieces.
    if (!display_.Show(layout.cells, layout.characterCell[cursor], pieces)) {
      layout_.startColumn = display_.startColumn();
      layout = LayOutLine(text, layout_, 0);
      display_.Show(layout.cells, layout.characterCell[cursor], pieces);
    }
    for (const DisplayPiece& piece : pieces) {
      screen_.Write(piece.bytes, piece.attribute, 0);
      // The bytes pile up over all calls until a test clears them.
      written_ += piece.bytes;
    }
  }

  // The rows from the prompt's on, without trailing blanks, with `_` for
  // a wide character's second cell.
  std::vector<std::u32string> Rows() const {
    std::vector<std::u32string> rows;
    // One row past the cursor's is read too, so that text left over below the cursor shows up. A
    // line reaching further below the cursor than that would be cut short here.
    for (int r = 0; r <= screen_.CursorRow() + 1; ++r) {
      const ScreenRowView view = screen_.Row(r);
      // A row may come without text; the empty literal then keeps the string from being built on a
      // null pointer.
      std::u32string text(view.text ? view.text : U"", static_cast<size_t>(view.length));
      for (char32_t& c : text) {
        if (c == kWideContinuation) c = U'_';
      }
      while (!text.empty() && text.back() == U' ') text.pop_back();
      rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    // Trailing blanks are gone by now, which is why an erased line reads "p>" and not "p> ".
    return rows;
  }
  std::pair<int, int> Cursor() const { return {screen_.CursorRow(), screen_.CursorColumn()}; }
  std::string& written() { return written_; }
  LineDisplay& display() { return display_; }

 private:
  ScreenBuffer screen_;
  LayoutSettings layout_;
  LineDisplay display_;
  std::string written_;
};

// The steps build on each other: every one is drawn over what the step before left, so their order
// is part of the test. "abcdefg" fills columns 3 to 9 and the cursor goes to row 1, column 0. In
// "Xbcd漢字abc" 漢 takes columns 7 and 8, and 字 doesn't fit into the one cell left, so it starts the
// next row.
TEST(LineDisplayTest, TheScreenAlwaysShowsTheLine) {
  const struct {
    std::u32string text;
    size_t cursor;
    std::vector<std::u32string> rows;
    std::pair<int, int> at;
    const char* what;
  } steps[] = {
      {U"abc", 3, {U"p> abc"}, {0, 6}, "typed at the end"},
      {U"abcdefg", 7, {U"p> abcdefg"}, {1, 0}, "the row filled: the cursor on the next"},
      {U"abcdefgh", 8, {U"p> abcdefg", U"h"}, {1, 1}, "wrapped onto the next row"},
      {U"Xabcdefgh", 1, {U"p> Xabcdef", U"gh"}, {0, 4}, "inserted at the start"},
      {U"Xbcdefgh", 1, {U"p> Xbcdefg", U"h"}, {0, 4}, "a character deleted"},
      {U"Xbc", 3, {U"p> Xbc"}, {0, 6}, "the rest of the line deleted: the row below blanked"},
      {U"Xbc漢字abcd", 9, {U"p> Xbc漢_字_", U"abcd"}, {1, 4}, "wide characters in two cells"},
      {U"Xbc漢字abcd", 0, {U"p> Xbc漢_字_", U"abcd"}, {0, 3}, "back to the line's start"},
      {U"Xbc漢字abcd", 4, {U"p> Xbc漢_字_", U"abcd"}, {0, 8}, "after a wide character"},
      {U"Xbc漢字abcd", 5, {U"p> Xbc漢_字_", U"abcd"}, {1, 0}, "after the row's last one"},
      {U"Xbcd漢字abc", 4, {U"p> Xbcd漢_", U"字_abc"}, {0, 7}, "one pushed on to the next row"},
      {U"Xbcd字abc", 5, {U"p> Xbcd字_a", U"bc"}, {0, 9}, "one deleted: the rest back"},
      {U"Xbcdef字abc", 6, {U"p> Xbcdef", U"字_abc"}, {1, 0}, "one moved on to the next row"},
      {U"", 0, {U"p>"}, {0, 3}, "the line erased"},
      {U"0123456789012345678901234",
       25,
       {U"p> 0123456", U"7890123456", U"78901234"},
       {2, 8},
       "three rows"},
  };
  DrawnLine line;
  for (const auto& step : steps) {
    line.Show(step.text, step.cursor);
    EXPECT_EQ(line.Rows(), step.rows) << step.what;
    EXPECT_EQ(line.Cursor(), step.at) << step.what;
  }
}

TEST(LineDisplayTest, WritesOnlyWhatChanged) {
  DrawnLine line;
  line.Show(U"echo one", 8);
  // Dropping the bytes so far leaves just those of the next Show to be checked.
  line.written().clear();
  line.Show(U"echo one!", 9);
  EXPECT_EQ(line.written(), "!") << "a character typed at the end is one byte";
  line.written().clear();
  line.Show(U"echo one!", 0);
  // The set holds the characters of cursor movements. No character of "echo one!" is in it, so any
  // text drawn again would be found.
  EXPECT_EQ(line.written().find_first_not_of("\x1b[0123456789ABCD\r"), std::string::npos)
      << "moving the cursor writes no text";
  line.written().clear();
  line.Show(U"echo onE!", 0);
  EXPECT_NE(line.written().find('E'), std::string::npos);
  EXPECT_EQ(line.written().find('!'), std::string::npos) << "the unchanged end is not drawn again";
}

TEST(LineDisplayTest, WithoutAddressingTheLineStartsAgainBelow) {
  DrawnLine line(false);
  line.Show(U"abc", 3);
  line.Show(U"abX", 2);
  EXPECT_EQ(line.written().find('\x1b'), std::string::npos) << "no escape sequence is written";
  EXPECT_EQ(line.Rows(), (std::vector<std::u32string>{U"p> abX"}));
  // From column 3 the first seven characters fill the prompt's row and "789ab" goes below, where
  // the cursor stays.
  line.Show(U"0123456789ab", 12);
  line.written().clear();
  line.Show(U"Z123456789ab", 1);  // the change is on the row above the cursor
  EXPECT_EQ(line.written().find('\x1b'), std::string::npos);
  const std::vector<std::u32string> rows = line.Rows();
  ASSERT_GE(rows.size(), 2u);
  // The new copy starts in column 0, so its first row holds ten characters, not seven. The rows
  // are counted from the end because the old copy still stands above.
  EXPECT_EQ(rows[rows.size() - 2], U"Z123456789");
  EXPECT_EQ(rows.back(), U"ab");
}

TEST(LineDisplayTest, AResizeDrawsTheLineAgainAtTheNewWidth) {
  DrawnLine line;
  // Seven characters fit beside the prompt and three wrap, so the cursor is one row below the
  // start and has to go up.
  line.Show(U"abcdefghij", 10);
  std::vector<DisplayPiece> pieces;
  line.display().Resize(8, pieces);
  ASSERT_FALSE(pieces.empty());
  EXPECT_NE(pieces[0].bytes.find("\x1b[A"), std::string::npos) << "back up to the start row";
  EXPECT_NE(pieces[0].bytes.find("\x1b[J"), std::string::npos) << "what was shown is erased";
  // With nothing counted as shown, the next Show has no old cells to compare with and must draw
  // the whole line.
  EXPECT_TRUE(line.display().shown().empty());
  EXPECT_EQ(line.display().width(), 8);
}

}  // namespace
}  // namespace crvn
