#pragma once
// Line and box drawing with the code page 437 line characters, joined to the
// lines already on the screen.
//
// The drawing commands (draw_commands.cpp) read the cells around a line,
// turn them into code page 437 characters, and ask LineCharacters what to
// write; the cells are then written back through the screen buffer. Nothing
// here touches the buffer, so the joining rules can be tested on a grid of
// plain numbers.
//
// Every box-drawing character (179 to 218) has a connection set: which of its
// four arms it has and whether its horizontal or vertical strokes are double.
// A new line adds its own arms to the set of the character it crosses, looks
// at the cells beside its ends to decide which outer arms to keep, and turns
// the resulting set back into a character.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace crvn {

// Connection set bits.
enum BoxConnection : unsigned {
  kConnectsUp = 0x01,
  kConnectsDown = 0x02,
  kConnectsRight = 0x04,
  kConnectsLeft = 0x08,
  kDoubleHorizontal = 0x10,
  kDoubleVertical = 0x20,
};

// Code page 437 characters the drawing uses besides the line characters.
constexpr int kCp437Blank = 32;
constexpr int kCp437FullBlock = 219;
constexpr int kCp437FirstBoxChar = 179;
constexpr int kCp437LastBoxChar = 218;

// The connection set of a code page 437 character, or -1 when it is not a
// box-drawing character.
int BoxConnections(int character);
// The character for a connection set (only the low six bits count).
int BoxCharacter(unsigned connections);

// Line styles.
enum LineStyle : int { kLineBlock = 0, kLineSingle = 1, kLineDouble = 2 };

struct LineSpec {
  int row = 0;
  int column = 0;
  int length = 0;
  int style = kLineSingle;
  bool vertical = false;
};

// The code page 437 character at a screen cell (any value that is not a box
// character for cells outside the screen).
using CellAt = std::function<int(int row, int column)>;

// The characters to write for a line, first cell first, given what the
// screen holds now. The caller has already cut the length to the screen.
std::vector<uint8_t> LineCharacters(const LineSpec& line, const CellAt& cellAt);

// A box style (0 to 4) as the styles of its horizontal and vertical sides:
// 3 is single across with double uprights, 4 the reverse.
int BoxHorizontalStyle(int boxStyle);
int BoxVerticalStyle(int boxStyle);

// The four sides of a box in the order they are drawn (top, bottom, left,
// right): the uprights come last so that they turn the ends of the
// horizontal sides into corners.
std::array<LineSpec, 4> BoxSides(int top, int left, int bottom, int right, int boxStyle);

}  // namespace crvn
