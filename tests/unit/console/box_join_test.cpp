// Joining line characters: lines and boxes drawn on a grid of code page 437
// characters, compared with pictures of the expected result.

#include "shell/console/box_join.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace crvn {
namespace {

// Code page 437 characters 179 to 219 as they are printed here; the
// pictures are in UTF-8, where each of them takes three bytes.
const std::vector<std::string> kGlyphs = {"│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜",
                                          "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚",
                                          "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙",
                                          "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█"};
// The code of a glyph is this value plus its index in kGlyphs, so '─' at index 17 is 179 + 17 =
// 196. The order of the table must therefore not change.
constexpr int kFirstGlyph = 179;

// A small screen in memory. The constructor turns a UTF-8 picture into character codes, Draw and
// DrawBox change the cells through the code under test, and Picture turns the codes back into text
// for the comparison.
class Grid {
 public:
  explicit Grid(const std::vector<std::string>& picture) {
    for (const std::string& line : picture) {
      std::vector<int> row;
      for (size_t i = 0; i < line.size();) {
        // The cast matters where char is signed: the first byte of a line glyph would be negative
        // there, pass this test and be stored as a character of its own.
        if (static_cast<unsigned char>(line[i]) < 0x80) {
          row.push_back(line[i++]);
          continue;
        }
        const std::string glyph = line.substr(i, 3);
        int code = -1;
        for (size_t g = 0; g < kGlyphs.size(); ++g)
          if (kGlyphs[g] == glyph) code = kFirstGlyph + static_cast<int>(g);
        // A non-fatal check, because gtest's fatal assertions can't be used in a constructor. The
        // cell is then stored as -1, which keeps the columns after it in place.
        EXPECT_GE(code, 0) << "no glyph in the test's table: " << glyph;
        row.push_back(code);
        i += 3;
      }
      cells_.push_back(row);
    }
  }

  // Gives -1 outside the grid, so code that looks at the neighbours of a cell on the edge gets an
  // answer and not a bad access. The row is checked first because the width is taken from that
  // very row.
  int At(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(cells_.size())) return -1;
    if (column < 0 || column >= static_cast<int>(cells_[row].size())) return -1;
    return cells_[row][column];
  }

  // What DrawLine does on the screen: the characters are worked out from the
  // grid as it is, then written all at once.
  void Draw(const LineSpec& line) {
    // The whole result is computed before a cell is written. If cells changed along the way, a
    // later character of the same line could be chosen from its new neighbour and not from what
    // was there before.
    const std::vector<uint8_t> characters =
        LineCharacters(line, [this](int r, int c) { return At(r, c); });
    // The loop below indexes by line.length, so a shorter result must stop here. Only Draw is
    // left; the calling test goes on to compare the pictures.
    ASSERT_EQ(characters.size(), static_cast<size_t>(line.length));
    for (int i = 0; i < line.length; ++i) {
      const int row = line.vertical ? line.row + i : line.row;
      const int column = line.vertical ? line.column : line.column + i;
      // Unlike At, this throws std::out_of_range when a line leaves the grid, so a case with wrong
      // coordinates fails visibly.
      cells_.at(row).at(column) = characters[i];
    }
  }

  // Each side is stored before the next is drawn, so a later side finds the earlier ones in the
  // grid and joins them at the corners. Bottom and right are the last row and column of the box,
  // not one past them.
  void DrawBox(int top, int left, int bottom, int right, int style) {
    for (const LineSpec& side : BoxSides(top, left, bottom, right, style)) Draw(side);
  }

  // The reverse of the constructor: codes from 179 to 219 become their three-byte glyphs and
  // others a single byte, so a grid that was not drawn on gives back its original picture.
  std::vector<std::string> Picture() const {
    std::vector<std::string> picture;
    for (const std::vector<int>& row : cells_) {
      std::string line;
      for (int c : row) {
        // Both bounds are needed, as the difference is used as an index into the 41 glyphs.
        if (c >= kFirstGlyph && c < kFirstGlyph + static_cast<int>(kGlyphs.size()))
          line += kGlyphs[c - kFirstGlyph];
        else
          line += static_cast<char>(c);
      }
      picture.push_back(line);
    }
    return picture;
  }

 private:
  // Indexed by row, then by column, holding code page 437 codes. Rows may differ in length.
  std::vector<std::vector<int>> cells_;
};

TEST(BoxJoinTest, EveryLineCharacterComesBackFromItsOwnConnections) {
  // The two tables must agree: a typo in either turns a drawn character
  // into a different one the moment a line touches it.
  for (int c = 179; c <= 218; ++c) {
    const int set = BoxConnections(c);
    // Fatal, because -1 cast to unsigned below would be a huge set of connections.
    ASSERT_GE(set, 0) << c;
    EXPECT_EQ(BoxCharacter(static_cast<unsigned>(set)), c) << c;
  }
  // 178 and 219 lie directly outside the range of line characters. The full block 219 is in the
  // glyph table, but it has no connections and so nothing to join. Writing int{'A'} gives the list
  // a single element type.
  for (int c : {0, 32, int{'A'}, 178, 219, 255}) EXPECT_EQ(BoxConnections(c), -1) << c;
}

struct LineCase {
  // Also becomes the last part of the test's name through the name functions below, so it may hold
  // only letters, digits and underscores and must be unique within its suite.
  const char* fault;
  std::vector<std::string> before;
  // Written as row, column, length, style and direction: {1, 0, 5, 1, kAcross} is a single line in
  // row 1 over columns 0 to 4.
  LineSpec line;
  std::vector<std::string> after;
};
// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the namespace of LineCase. A failure then shows the name of the case and not a dump of its
// contents.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.fault; }

// Readable values for the vertical flag that ends a LineSpec.
constexpr bool kAcross = false, kDown = true;

class LineJoinTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineJoinTest, DrawsTheExpectedPicture) {
  const LineCase& c = GetParam();
  // The grid holds its own cells, so drawing leaves the shared parameter untouched.
  Grid grid(c.before);
  grid.Draw(c.line);
  EXPECT_EQ(grid.Picture(), c.after);
}

// The uprights stand in column 2 and the lines across lie in row 1, so a line drawn through the
// middle meets them at row 1, column 2.
const std::vector<std::string> kUpright1 = {"  │  ", "  │  ", "  │  "};
const std::vector<std::string> kUpright2 = {"  ║  ", "  ║  ", "  ║  "};
const std::vector<std::string> kAcross1 = {"     ", "─────", "     "};
const std::vector<std::string> kAcross2 = {"     ", "═════", "     "};

// A line running right through another keeps all four arms, each with the stroke of its own line.
// The order of drawing must not matter: a double line over a single upright and a single upright
// over a double line both end in '╪'.
INSTANTIATE_TEST_SUITE_P(Crossings, LineJoinTest,
                         ::testing::Values(LineCase{"single_across_single_upright",
                                                    kUpright1,
                                                    {1, 0, 5, 1, kAcross},
                                                    {"  │  ", "──┼──", "  │  "}},
                                           LineCase{"double_across_single_upright",
                                                    kUpright1,
                                                    {1, 0, 5, 2, kAcross},
                                                    {"  │  ", "══╪══", "  │  "}},
                                           LineCase{"single_across_double_upright",
                                                    kUpright2,
                                                    {1, 0, 5, 1, kAcross},
                                                    {"  ║  ", "──╫──", "  ║  "}},
                                           LineCase{"double_across_double_upright",
                                                    kUpright2,
                                                    {1, 0, 5, 2, kAcross},
                                                    {"  ║  ", "══╬══", "  ║  "}},
                                           LineCase{"single_upright_over_double_across",
                                                    kAcross2,
                                                    {0, 2, 3, 1, kDown},
                                                    {"  │  ", "══╪══", "  │  "}},
                                           LineCase{"double_upright_over_single_across",
                                                    kAcross1,
                                                    {0, 2, 3, 2, kDown},
                                                    {"  ║  ", "──╫──", "  ║  "}}),
                         [](const auto& info) { return std::string(info.param.fault); });

// Four placements (starting on, ending on, hanging from and standing on another line) for each of
// the four pairs of strokes, sixteen in all. A single line that starts on a single upright joins
// its upper and lower arms to its own right arm, which gives '├' and not '┼'.
INSTANTIATE_TEST_SUITE_P(TJunctions, LineJoinTest,
                         ::testing::Values(
                             // A line that starts or ends on another keeps no arm past it.
                             LineCase{"single_starting_on_single",
                                      {"│   ", "│   ", "│   "},
                                      {1, 0, 4, 1, kAcross},
                                      {"│   ", "├───", "│   "}},
                             LineCase{"double_starting_on_single",
                                      {"│   ", "│   ", "│   "},
                                      {1, 0, 4, 2, kAcross},
                                      {"│   ", "╞═══", "│   "}},
                             LineCase{"single_starting_on_double",
                                      {"║   ", "║   ", "║   "},
                                      {1, 0, 4, 1, kAcross},
                                      {"║   ", "╟───", "║   "}},
                             LineCase{"double_starting_on_double",
                                      {"║   ", "║   ", "║   "},
                                      {1, 0, 4, 2, kAcross},
                                      {"║   ", "╠═══", "║   "}},
                             LineCase{"single_ending_on_single",
                                      {"   │", "   │", "   │"},
                                      {1, 0, 4, 1, kAcross},
                                      {"   │", "───┤", "   │"}},
                             LineCase{"double_ending_on_single",
                                      {"   │", "   │", "   │"},
                                      {1, 0, 4, 2, kAcross},
                                      {"   │", "═══╡", "   │"}},
                             LineCase{"single_ending_on_double",
                                      {"   ║", "   ║", "   ║"},
                                      {1, 0, 4, 1, kAcross},
                                      {"   ║", "───╢", "   ║"}},
                             LineCase{"double_ending_on_double",
                                      {"   ║", "   ║", "   ║"},
                                      {1, 0, 4, 2, kAcross},
                                      {"   ║", "═══╣", "   ║"}},
                             LineCase{"single_hanging_from_single",
                                      {"─────", "     "},
                                      {0, 2, 2, 1, kDown},
                                      {"──┬──", "  │  "}},
                             LineCase{"double_hanging_from_single",
                                      {"─────", "     "},
                                      {0, 2, 2, 2, kDown},
                                      {"──╥──", "  ║  "}},
                             LineCase{"single_hanging_from_double",
                                      {"═════", "     "},
                                      {0, 2, 2, 1, kDown},
                                      {"══╤══", "  │  "}},
                             LineCase{"double_hanging_from_double",
                                      {"═════", "     "},
                                      {0, 2, 2, 2, kDown},
                                      {"══╦══", "  ║  "}},
                             LineCase{"single_standing_on_single",
                                      {"     ", "─────"},
                                      {0, 2, 2, 1, kDown},
                                      {"  │  ", "──┴──"}},
                             LineCase{"double_standing_on_single",
                                      {"     ", "─────"},
                                      {0, 2, 2, 2, kDown},
                                      {"  ║  ", "──╨──"}},
                             LineCase{"single_standing_on_double",
                                      {"     ", "═════"},
                                      {0, 2, 2, 1, kDown},
                                      {"  │  ", "══╧══"}},
                             LineCase{"double_standing_on_double",
                                      {"     ", "═════"},
                                      {0, 2, 2, 2, kDown},
                                      {"  ║  ", "══╩══"}}),
                         [](const auto& info) { return std::string(info.param.fault); });

// Cases where a join would be wrong. A line below the end of an upright stays plain, because the
// cell it covers was blank. A single line of length 3 over '┼' covers columns 0 to 2 and ends
// there, so the old right arm goes and '┤' remains. Style 0 writes solid blocks over whatever it
// finds.
INSTANTIATE_TEST_SUITE_P(
    PlainStrokes, LineJoinTest,
    ::testing::Values(
        LineCase{"joined_to_a_line_it_only_touches",
                 {"  │  ", "     "},
                 {1, 0, 5, 1, kAcross},
                 {"  │  ", "─────"}},
        LineCase{"joined_over_text", {"ab|cd"}, {0, 0, 5, 2, kAcross}, {"═════"}},
        LineCase{"kept_the_double_stroke_it_replaces", {"═════"}, {0, 0, 5, 1, kAcross}, {"─────"}},
        LineCase{"kept_the_arm_past_the_end_of_a_line",
                 {"  │  ", "  ┼  ", "  │  "},
                 {1, 0, 3, 1, kAcross},
                 {"  │  ", "──┤  ", "  │  "}},
        LineCase{"block_style_joined", {"──┼──"}, {0, 1, 3, 0, kAcross}, {"─███─"}}),
    [](const auto& info) { return std::string(info.param.fault); });

struct BoxCase {
  const char* fault;
  // 0 draws blocks, 1 single and 2 double lines; 3 has single lines across with double uprights,
  // and 4 the reverse.
  int style;
  std::vector<std::string> after;
};
// Needed beside the overload for LineCase, since gtest chooses by the parameter's type.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.fault; }

class BoxCornerTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxCornerTest, DrawsTheCornersOfItsStyle) {
  const BoxCase& c = GetParam();
  // Three rows of four cells, exactly the size of the box, so its corners also test lookups beyond
  // the edge of the grid.
  Grid grid({"    ", "    ", "    "});
  grid.DrawBox(0, 0, 2, 3, c.style);
  EXPECT_EQ(grid.Picture(), c.after);
}

// The mixed styles show that a corner takes each arm from its own side: in style 3 the upper left
// corner is '╓', a single arm to the right and a double one down.
INSTANTIATE_TEST_SUITE_P(
    Styles, BoxCornerTest,
    ::testing::Values(BoxCase{"blocks", 0, {"████", "█  █", "████"}},
                      BoxCase{"single", 1, {"┌──┐", "│  │", "└──┘"}},
                      BoxCase{"double", 2, {"╔══╗", "║  ║", "╚══╝"}},
                      BoxCase{"single_across_double_upright", 3, {"╓──╖", "║  ║", "╙──╜"}},
                      BoxCase{"double_across_single_upright", 4, {"╒══╕", "│  │", "╘══╛"}}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST(BoxJoinTest, BoxSidesJoinALineRunningThroughThem) {
  // The sides are horizontal for their whole length, so every cell must look
  // above and below, not only the ends.
  Grid grid({"  │  ", "  │  ", "  │  ", "  │  ", "  │  "});
  // The box covers rows 1 to 3 and columns 0 to 4, so the upright in column 2 crosses its top and
  // bottom sides. Both crossings must become '┼', and the upright stays as it was in row 2, inside
  // the box.
  grid.DrawBox(1, 0, 3, 4, 1);
  EXPECT_EQ(grid.Picture(),
            (std::vector<std::string>{"  │  ", "┌─┼─┐", "│ │ │", "└─┼─┘", "  │  "}));
}

TEST(BoxJoinTest, BoxesSharingASideMeetInTJunctions) {
  // Run for single and double lines only; both use the same positions, so a pair of style and
  // picture describes each case.
  for (const auto& [style, picture] : std::vector<std::pair<int, std::vector<std::string>>>{
           {1, {"┌───┬───┐", "│   │   │", "└───┴───┘"}},
           {2, {"╔═══╦═══╗", "║   ║   ║", "╚═══╩═══╝"}},
       }) {
    Grid grid({"         ", "         ", "         "});
    grid.DrawBox(0, 0, 2, 4, style);
    // Column 4 is the right side of the first box and the left side of this one. Its upper cell
    // was '┐' and gains an arm to the right, which makes it '┬', the lower one becomes '┴', and
    // the side between them is drawn over itself and must stay a plain upright.
    grid.DrawBox(0, 4, 2, 8, style);
    EXPECT_EQ(grid.Picture(), picture) << "style " << style;
  }
}

}  // namespace
}  // namespace crvn
