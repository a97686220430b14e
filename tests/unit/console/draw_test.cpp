// The screen drawing commands run as command lines, with the grid read back
// from the screen buffer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/config/options.h"
#include "shell/console/screen.h"
#include "shell/interp/execute.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

// Each test runs command lines through ExecuteLine against one process-wide screen and compares
// the characters, colours and cursor read back from it with literal pictures. The fixture gives
// that screen its size once and resets its options, colours and contents before each test, so
// expectations hold only for 80 columns (0 to 79) and rows 0 to 24. Changing either constant moves
// the edges and the centred places that the tests spell out as numbers.
constexpr int kColumns = 80;
constexpr int kLastRow = 24;
// Green on black: not the light grey of a shadow, so a shadow shows.
constexpr int kDefaultColours = 0x02;

// Encodes one cell's character as one, two or three bytes, so it covers characters up to U+FFFF.
// The line character U+2500 takes the last branch: 0xE0 | 2, 0x80 | 0x14 and 0x80 | 0 give E2 94
// 80, the bytes the literals in this UTF-8 source hold.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The glyph is a string because a box character takes three bytes in UTF-8, which
// std::string(count, char) cannot repeat. A count of 0 or less gives an empty string.
std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

class DrawTest : public ::testing::Test {
 protected:
  // Runs once before the first test. 20000 cells are far more than the 25 * 80 = 2000 on show,
  // which leaves room for the scroll-back the CLS test needs.
  static void SetUpTestSuite() {
    ScreenResize(20000, kColumns);
    ScreenSetWindowSize(kColumns, kLastRow + 1);
  }

  // The options and default colours outlive a test that changes them, as the COLOR and CLS tests
  // do, so both are put back here. ScreenClear(false) then drops the scroll-back too and takes the
  // cursor to (0, 0), where several tests assume it starts.
  void SetUp() override {
    InitOptions(*gOptions);
    ScreenSetDefaultColors(kDefaultColours);
    ScreenClear(false);
  }

  // Runs a line and fails the test when it wrote anything to standard error.
  int Run(const std::string& line) {
    testing::CapturedHandle errors(2);
    const int result = ExecuteLine(line, 0);
    const std::string text = errors.Text();
    // An EXPECT, not an ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns int.
    EXPECT_EQ(text, "") << line;
    return result;
  }

  // What an argument error prints.
  static std::string Errors(const std::string& line) {
    testing::CapturedHandle errors(2);
    ExecuteLine(line, 0);
    return errors.Text();
  }

  // The count is in cells, not bytes: five cells of a box edge come back as a string of 15 bytes.
  // Cells past the end of a stored line read as blanks, so an untouched area compares equal to
  // spaces.
  static std::string Text(int row, int column, int count) {
    std::string text;
    for (const ScreenCell& cell : ScreenReadCells(row, column, count)) text += Utf8(cell.character);
    return text;
  }
  // Takes the corners in DRAWBOX's order, both inclusive: Rows(1, 2, 3, 6) gives three strings of
  // five cells.
  static std::vector<std::string> Rows(int top, int left, int bottom, int right) {
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) rows.push_back(Text(row, left, right - left + 1));
    return rows;
  }
  // The background is in the high four bits and the foreground in the low four, so white (7) on
  // blue (1) is 0x17. at(0) throws when nothing was read, which fails the test instead of reading
  // past the vector.
  static int Attribute(int row, int column) {
    return ScreenReadCells(row, column, 1).at(0).attribute;
  }
  static std::pair<int, int> Cursor() {
    int row = 0, column = 0;
    ScreenGetXY(row, column);
    return {row, column};
  }
};

TEST_F(DrawTest, BoxesOfEveryStyle) {
  struct Case {
    int style;
    std::vector<std::string> picture;
  } cases[] = {
      {0, {"█████", "█   █", "█████"}}, {1, {"┌───┐", "│   │", "└───┘"}},
      {2, {"╔═══╗", "║   ║", "╚═══╝"}}, {3, {"╓───╖", "║   ║", "╙───╜"}},
      {4, {"╒═══╕", "│   │", "╘═══╛"}},
  };
  for (const Case& c : cases) {
    // Without this the frame of the style before would still be there, and lines meeting old lines
    // can join instead of replacing them.
    ScreenClear(false);
    Run("drawbox 1 2 3 6 " + std::to_string(c.style) + " white on blue");
    EXPECT_EQ(Rows(1, 2, 3, 6), c.picture) << "style " << c.style;
    // Only the frame is written: the cells beside it and inside it stay.
    EXPECT_EQ(Rows(0, 1, 4, 7), (std::vector<std::string>{"       ", " " + c.picture[0] + " ",
                                                          " " + c.picture[1] + " ",
                                                          " " + c.picture[2] + " ", "       "}))
        << "style " << c.style;
    EXPECT_EQ(Attribute(1, 2), 0x17);
    EXPECT_EQ(Attribute(3, 6), 0x17);
  }
}

TEST_F(DrawTest, CrossingLinesJoinAndTheirEndsStayPlain) {
  // The length counts cells, so the line covers columns 0 to 9. Eleven cells are read to show that
  // column 10 stays blank.
  Run("drawhline 5 0 10 1 white on blue");
  EXPECT_EQ(Text(5, 0, 11), "────────── ");
  Run("drawvline 0 4 10 1 white on blue");
  EXPECT_EQ(Text(5, 0, 10), "────┼─────");
  // Checks both ends (rows 0 and 9) and both neighbours of the crossing (rows 4 and 6): only the
  // cell at row 5, where the lines meet, may become a joint.
  for (int row : {0, 4, 6, 9}) EXPECT_EQ(Text(row, 4, 1), "│") << row;
  EXPECT_EQ(Text(10, 4, 1), " ");
}

TEST_F(DrawTest, LinesCrossingABoxJoinItsSides) {
  // The box has to come first, so that it is the lines that meet existing double sides. A single
  // line through a double horizontal side gives ╪, through a double vertical side ╫, and the two
  // single lines give ┼ at row 4, column 7.
  Run("drawbox 2 2 6 12 2 white on blue");
  Run("drawvline 0 7 9 1 white on blue");
  Run("drawhline 4 0 15 1 white on blue");
  EXPECT_EQ(Rows(0, 0, 8, 14), (std::vector<std::string>{
                                   "       │       ",
                                   "       │       ",
                                   "  ╔════╪════╗  ",
                                   "  ║    │    ║  ",
                                   "──╫────┼────╫──",
                                   "  ║    │    ║  ",
                                   "  ╚════╪════╝  ",
                                   "       │       ",
                                   "       │       ",
                               }));
}

TEST_F(DrawTest, LinesStopAtTheEdgeOfTheScreen) {
  // Of the 20 cells asked for, only columns 75 to 79 exist, so five are drawn. The vertical line
  // below is cut in the same way to rows 22 to 24.
  Run("drawhline 3 75 20 2 white on blue");
  EXPECT_EQ(Text(3, 75, 5), "═════");
  EXPECT_EQ(Text(4, 0, 3), "   ") << "a line must not wrap onto the next row";
  Run("drawvline 22 0 20 2 white on blue");
  EXPECT_EQ(Rows(22, 0, kLastRow, 0), (std::vector<std::string>{"║", "║", "║"}));
}

TEST_F(DrawTest, FilledBoxWithShadowMovesTheCursorUnderIt) {
  Run("scrput 7 0 red on black ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // SCRPUT leaves the cursor behind its text on row 7. Starting from (0, 0) instead lets the last
  // check show that the box itself brought the cursor to row 7, column 0.
  ScreenGotoXY(0, 0);
  Run("drawbox 2 2 6 20 2 bright white on blue fill blue shadow");
  EXPECT_EQ(Text(2, 2, 19), "╔═════════════════╗");
  EXPECT_EQ(Attribute(2, 2), 0x1F);
  EXPECT_EQ(Text(4, 3, 17), std::string(17, ' '));
  // FILL blue sets the background to 1 and leaves the foreground 0, hence 0x10 inside, while the
  // frame keeps its own 0x1F.
  EXPECT_EQ(Attribute(4, 3), 0x10);
  EXPECT_EQ(Attribute(5, 19), 0x10);
  // The shadow greys what is there without replacing it.
  EXPECT_EQ(Text(7, 0, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Attribute(7, 3), 0x04) << "the shadow starts two columns in";
  // The box spans columns 2 to 20, and its shadow lies two columns further right, at 4 to 22, on
  // the row below. Columns 3 and 23 must keep the red on black (0x04) of the text.
  for (int column = 4; column <= 22; ++column) EXPECT_EQ(Attribute(7, column), 0x07) << column;
  EXPECT_EQ(Attribute(7, 23), 0x04);
  // To the right of the box the shadow is two columns wide (21 and 22) and starts one row below
  // the top edge.
  for (int row = 3; row <= 6; ++row) {
    EXPECT_EQ(Attribute(row, 21), 0x07) << row;
    EXPECT_EQ(Attribute(row, 22), 0x07) << row;
  }
  EXPECT_NE(Attribute(2, 21), 0x07) << "the top row casts no shadow";
  EXPECT_EQ(Cursor(), std::make_pair(7, 0));
}

TEST_F(DrawTest, BoxLeavesACursorBelowItWhereItWas) {
  // Row 12 is already below the bottom edge at row 6, so the box has no reason to move the cursor.
  ScreenGotoXY(12, 5);
  Run("drawbox 2 2 6 20 1 white on blue");
  EXPECT_EQ(Cursor(), std::make_pair(12, 5));
}

TEST_F(DrawTest, FillColours) {
  struct Case {
    const char* fault;
    const char* option;
    int attribute;
  } cases[] = {
      {"fill colour must go to the background", "fill red", 0x40},
      {"BRI must brighten the fill", "fill bri red", 0xC0},
      {"options are known by three letters", "FIL 1", 0x10},
  };
  for (const Case& c : cases) {
    // Nothing is cleared between the cases because each box fills the same cells again. Red is 4,
    // so the fill reads 0x40; BRI adds 8 to it, which gives 0xC0.
    Run(std::string("drawbox 1 1 4 8 1 white on black ") + c.option);
    EXPECT_EQ(Attribute(2, 2), c.attribute) << c.fault;
  }
}

TEST_F(DrawTest, ZoomEndsWithTheBoxAndNothingOfItsSteps) {
  const auto start = std::chrono::steady_clock::now();
  Run("drawbox 4 10 12 50 1 white on blue zoom");
  // Only a lower limit of 216 ms is checked, so a slow machine cannot fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(54 * 4));
  // Rows 4 to 12 make nine strings, and columns 10 to 50 make 41 cells: two sides with 39 between
  // them. The first and last strings are then replaced by the edges.
  std::vector<std::string> expected(9, "│" + std::string(39, ' ') + "│");
  expected.front() = "┌" + Repeat("─", 39) + "┐";
  expected.back() = "└" + Repeat("─", 39) + "┘";
  EXPECT_EQ(Rows(4, 10, 12, 50), expected);
  // Row 20 lies well below the box and was never drawn on, so it serves as the sample of the
  // default colours.
  EXPECT_EQ(Attribute(8, 30), Attribute(20, 30)) << "without FILL the steps are blanked in the "
                                                    "default colours";
}

TEST_F(DrawTest, CentredPlaces) {
  // 999 asks for the centre. The expected places fit (80 - length) / 2 for columns and (24 -
  // length) / 2 for rows, rounded down: five letters start at column 37 across but at row 9
  // downwards.
  Run("scrput 999 999 red on white Hello");
  EXPECT_EQ(Text(12, 37, 5), "Hello");
  EXPECT_EQ(Attribute(12, 37), 0x74);
  ScreenClear(false);
  Run("vscrput 999 999 red on white Hello");
  EXPECT_EQ(Rows(9, 40, 13, 40), (std::vector<std::string>{"H", "e", "l", "l", "o"}));
  ScreenClear(false);
  Run("drawhline 999 999 10 1 white on blue");
  EXPECT_EQ(Text(12, 34, 12), " ────────── ");
  ScreenClear(false);
  Run("drawvline 999 999 6 1 white on blue");
  EXPECT_EQ(Rows(8, 40, 16, 40),
            (std::vector<std::string>{" ", "│", "│", "│", "│", "│", "│", " ", " "}));
  Run("screen 999 999");
  EXPECT_EQ(Cursor(), std::make_pair(12, 40));
  {
    // With standard output captured, the text goes to the capture and the cursor stays where the
    // text would begin, at column (80 - 5) / 2 = 37.
    testing::CapturedHandle output(1);
    Run("screen 999 999 Hello");
    EXPECT_EQ(Cursor(), std::make_pair(12, 37));
    EXPECT_EQ(output.Text(), "Hello");
  }
}

TEST_F(DrawTest, RelativePlaces) {
  // Each command starts from where the one before left the cursor, so the order matters. A signed
  // number is relative and a plain one absolute: from (6, 0), "-2,+3" leads to (4, 3).
  Run("screen 5 10");
  EXPECT_EQ(Cursor(), std::make_pair(5, 10));
  Run("screen +1 0");
  EXPECT_EQ(Cursor(), std::make_pair(6, 0));
  Run("screen -2,+3");
  EXPECT_EQ(Cursor(), std::make_pair(4, 3));
  Run("scrput +1 -1 white on blue ab");
  EXPECT_EQ(Text(5, 2, 2), "ab");
  EXPECT_EQ(Cursor(), std::make_pair(5, 4)) << "the cursor follows the text";
}

TEST_F(DrawTest, PutTextColoursAndEscapes) {
  // ^s yields a blank, and the backquotes vanish but keep the blank between them, so six cells are
  // written at columns 4 to 9. Bright yellow (14) on red (4) is 0x4E.
  Run("scrput 3 4 bright yellow on red a^sb`c d`");
  EXPECT_EQ(Text(3, 3, 8), " a bc d ");
  EXPECT_EQ(Attribute(3, 4), 0x4E);
  EXPECT_EQ(Attribute(3, 9), 0x4E);
  Run("vscrput 10 6 green on blue xyz");
  EXPECT_EQ(Rows(9, 6, 13, 6), (std::vector<std::string>{" ", "x", "y", "z", " "}));
  EXPECT_EQ(Attribute(11, 6), 0x12);
  EXPECT_EQ(Text(10, 7, 2), "  ") << "VSCRPUT must write down, not across";
}

TEST_F(DrawTest, ColorSetsTheDefaultColours) {
  Run("color red on red");
  EXPECT_EQ(Attribute(0, 0), 0x44) << "equal colours are fine for COLOR";
  Run("color bright white on blue");
  EXPECT_EQ(Attribute(0, 0), 0x1F);
}

TEST_F(DrawTest, ClsKeepsTheScrollBackUnlessAskedNot) {
  for (bool everything : {false, true}) {
    ScreenClear(false);
    // 40 lines do not fit in 25 rows, so "line0" has left the view by the time CLS runs. Scrolling
    // to position 0 afterwards shows whether it is still stored.
    for (int i = 0; i < 40; ++i) ScreenWrite("line" + std::to_string(i) + "\n", -1, 0);
    Run(everything ? "cls /c" : "cls");
    EXPECT_EQ(Text(0, 0, 6), "      ");
    EXPECT_EQ(Cursor(), std::make_pair(0, 0));
    ScreenScrollView(ScrollAxis::Vertical, ScrollAction::Position, 0);
    EXPECT_EQ(Text(0, 0, 5), everything ? "     " : "line0") << "cls /c " << everything;
  }
}

TEST_F(DrawTest, ClsColours) {
  Run("cls white on blue");
  EXPECT_EQ(Attribute(0, 0), 0x17);
  // The option is changed directly in the record, and the next CLS without colours has to pick it
  // up.
  gOptions->StdColors = 0x1E;
  Run("cls");
  EXPECT_EQ(Attribute(0, 0), 0x1E) << "plain CLS goes back to StdColors";
}

TEST_F(DrawTest, ArgumentErrorsShowTheUsageAndDrawNothing) {
  const std::string colour = "[BRI] fg ON [BRI] bg";
  const std::string box =
      "Usage : DRAWBOX top left bottom right style " + colour + " [FILL bg] [SHA] [ZOOM]\n";
  const std::string line = " row col len style " + colour + "\n";
  const std::string put = " row col " + colour + " text\n";
  struct Case {
    const char* fault;
    const char* line;
    std::string usage;
  } cases[] = {
      {"box corners missing", "drawbox 1 1 5", box},
      {"box background missing", "drawbox 1 1 5 10 1 white", box},
      {"box style out of range", "drawbox 1 1 5 10 5 white on blue", box},
      {"box below the screen", "drawbox 1 1 25 10 1 white on blue", box},
      {"box right of the screen", "drawbox 1 1 5 80 1 white on blue", box},
      {"box corners reversed", "drawbox 5 1 1 10 1 white on blue", box},
      {"box centred", "drawbox 999 1 5 10 1 white on blue", box},
      {"fill without colour", "drawbox 1 1 5 10 1 white on blue fill", box},
      {"fill with an unknown colour", "drawbox 1 1 5 10 1 white on blue fill pink", box},
      {"unknown box option", "drawbox 1 1 5 10 1 white on blue glow", box},
      {"line starts right of the screen", "drawhline 1 80 5 1 white on blue",
       "Usage : DRAWHLINE" + line},
      {"line starts below the screen", "drawvline 25 0 5 1 white on blue",
       "Usage : DRAWVLINE" + line},
      {"line style out of range", "drawhline 1 1 5 3 white on blue", "Usage : DRAWHLINE" + line},
      {"line number not a number", "drawhline 1 1x 5 1 white on blue", "Usage : DRAWHLINE" + line},
      {"line with a relative place", "drawhline +1 1 5 1 white on blue",
       "Usage : DRAWHLINE" + line},
      {"line colour with words after it", "drawhline 1 1 5 1 white on blue x",
       "Usage : DRAWHLINE" + line},
      {"put without text", "scrput 1 1 white on blue", "Usage : SCRPUT" + put},
      {"put without colour", "scrput 1 1 hello", "Usage : SCRPUT" + put},
      {"put right of the screen", "vscrput 1 80 white on blue x", "Usage : VSCRPUT" + put},
      {"relative place above the screen", "scrput -1 0 white on blue x", "Usage : SCRPUT" + put},
      {"screen row below the screen", "screen 25 0", "Usage : SCREEN row col [text]\n"},
      {"screen column missing", "screen 5", "Usage : SCREEN row col [text]\n"},
      {"color without background", "color red", "Usage : COLOR " + colour + "\n"},
      {"color unknown", "color red on pink", "Usage : COLOR " + colour + "\n"},
      {"cls with a bad colour", "cls pink", "Usage : CLS " + colour + "\n"},
  };
  for (const Case& c : cases) {
    // Puts the cursor at (0, 0) for every case. The final check relies on this, and so does
    // "scrput -1 0", which is only above the screen when it starts from row 0.
    ScreenClear(false);
    EXPECT_EQ(Errors(c.line), c.usage) << c.fault;
    // Twelve cells of row 1 are where the cases with row 1 as their place would have begun to
    // draw. The colour check after it catches a COLOR or CLS that acted before it found its
    // argument bad.
    EXPECT_EQ(Text(1, 0, 12), std::string(12, ' ')) << c.fault;
    EXPECT_EQ(Attribute(0, 0), kDefaultColours) << c.fault;
    EXPECT_EQ(Cursor(), std::make_pair(0, 0)) << c.fault;
  }
}

}  // namespace
}  // namespace crvn
