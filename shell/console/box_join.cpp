/*
 * Works out which line characters to write by turning the characters on screen into six-bit
 * connection sets, changing bits, and turning the sets back through a second table. LineCharacters
 * does this cell by cell and only returns the result; it sees the screen through cellAt. BoxSides
 * supplies the four lines of a box, and corners form only if each side is on screen before the
 * next one is computed.
 */
#include "shell/console/box_join.h"

namespace crvn {

namespace {

// The connection sets of characters 179 to 218.
constexpr uint8_t kConnections[kCp437LastBoxChar - kCp437FirstBoxChar + 1] = {
    0x03, 0x0B, 0x1B, 0x2B, 0x2A, 0x1A, 0x3B, 0x23, 0x3A, 0x39,  // 179-188
    0x29, 0x19, 0x0A, 0x05, 0x0D, 0x0E, 0x07, 0x0C, 0x0F, 0x17,  // 189-198
    0x27, 0x35, 0x36, 0x3D, 0x3E, 0x37, 0x1C, 0x3F, 0x1D, 0x2D,  // 199-208
    0x1E, 0x2E, 0x25, 0x15, 0x16, 0x26, 0x2F, 0x1F, 0x09, 0x06,  // 209-218
};

// The character of each connection set. A set with one arm only becomes a
// straight line, and a set with no arm a blank.
constexpr uint8_t kCharacters[64] = {
    32, 179, 179, 179, 196, 192, 218, 195, 196, 217, 191, 180, 196, 193, 194, 197,  // 00-0F
    32, 179, 179, 179, 205, 212, 213, 198, 205, 190, 184, 181, 205, 207, 209, 216,  // 10-1F
    32, 186, 186, 186, 196, 211, 214, 199, 196, 189, 183, 182, 196, 208, 210, 215,  // 20-2F
    32, 186, 186, 186, 205, 200, 201, 204, 205, 188, 187, 185, 205, 202, 203, 206,  // 30-3F
};

bool Connects(int character, unsigned arm) {
  const int set = BoxConnections(character);
  // The sign test must come first: -1 cast to unsigned has every bit set and would seem to connect
  // in all directions.
  return set >= 0 && (static_cast<unsigned>(set) & arm) != 0;
}

// Clears `arm` and sets it again when the neighbour reaches back.
unsigned JoinArm(unsigned set, unsigned arm, int neighbour, unsigned neighbourArm) {
  set &= ~arm;
  if (Connects(neighbour, neighbourArm)) set |= arm;
  return set;
}

}  // namespace

int BoxConnections(int character) {
  if (character < kCp437FirstBoxChar || character > kCp437LastBoxChar) return -1;
  return kConnections[character - kCp437FirstBoxChar];
}

// The mask keeps the index inside the 64 entries. A double bit without arms in its direction has
// no effect: 0x2C gives 196, the same as 0x0C.
int BoxCharacter(unsigned connections) { return kCharacters[connections & 0x3F]; }

std::vector<uint8_t> LineCharacters(const LineSpec& line, const CellAt& cellAt) {
  std::vector<uint8_t> characters;
  // A negative length must not reach the cast below, where it would become a huge size.
  if (line.length <= 0) return characters;
  characters.reserve(static_cast<size_t>(line.length));
  const bool isDouble = line.style == kLineDouble;
  for (int i = 0; i < line.length; ++i) {
    if (line.style == kLineBlock) {
      characters.push_back(kCp437FullBlock);
      continue;
    }
    const int row = line.vertical ? line.row + i : line.row;
    const int column = line.vertical ? line.column : line.column + i;
    const int here = cellAt(row, column);
    const int existing = BoxConnections(here);
    if (existing < 0) {
      // Nothing to join: the plain stroke, even where a neighbour would
      // reach in, so a line that only touches another one stays straight.
      const int plain = line.vertical ? (isDouble ? 186 : 179) : (isDouble ? 205 : 196);
      characters.push_back(static_cast<uint8_t>(plain));
      continue;
    }
    unsigned set = static_cast<unsigned>(existing);
    const bool first = i == 0, last = i == line.length - 1;
    if (line.vertical) {
      // Only this line's own direction takes the new style; a double horizontal stroke being
      // crossed stays double.
      set = (set & ~kDoubleVertical) | kConnectsUp | kConnectsDown;
      if (isDouble) set |= kDoubleVertical;
      set = JoinArm(set, kConnectsLeft, cellAt(row, column - 1), kConnectsRight);
      set = JoinArm(set, kConnectsRight, cellAt(row, column + 1), kConnectsLeft);
      // Inner cells keep both arms along the line; only the ends depend on what lies beyond. An
      // upright starting on the left end of a single top side (196, 0x0C) becomes 0x0F, then loses
      // left and up beside blanks, leaving 0x06, character 218.
      if (first) set = JoinArm(set, kConnectsUp, cellAt(row - 1, column), kConnectsDown);
      if (last) set = JoinArm(set, kConnectsDown, cellAt(row + 1, column), kConnectsUp);
    } else {
      set = (set & ~kDoubleHorizontal) | kConnectsLeft | kConnectsRight;
      if (isDouble) set |= kDoubleHorizontal;
      if (first) set = JoinArm(set, kConnectsLeft, cellAt(row, column - 1), kConnectsRight);
      if (last) set = JoinArm(set, kConnectsRight, cellAt(row, column + 1), kConnectsLeft);
      // A crossed stroke survives only where the next cell reaches back: a single line over 179
      // gives 0x0F (197) with 179 above and below, but 0x0E (194) when the cell above is blank.
      set = JoinArm(set, kConnectsUp, cellAt(row - 1, column), kConnectsDown);
      set = JoinArm(set, kConnectsDown, cellAt(row + 1, column), kConnectsUp);
    }
    characters.push_back(static_cast<uint8_t>(BoxCharacter(set)));
  }
  return characters;
}

int BoxHorizontalStyle(int boxStyle) {
  switch (boxStyle) {
    case 0: return kLineBlock;
    case 2:
    case 4: return kLineDouble;
    default: return kLineSingle;
  }
}

int BoxVerticalStyle(int boxStyle) {
  switch (boxStyle) {
    case 0: return kLineBlock;
    case 2:
    case 3: return kLineDouble;
    default: return kLineSingle;
  }
}

std::array<LineSpec, 4> BoxSides(int top, int left, int bottom, int right, int boxStyle) {
  // Both edges are inclusive, so columns 2 to 5 give width 4 and the sides share their corner
  // cells.
  const int width = right - left + 1, height = bottom - top + 1;
  const int across = BoxHorizontalStyle(boxStyle), upright = BoxVerticalStyle(boxStyle);
  return {{
      {top, left, width, across, false},
      {bottom, left, width, across, false},
      {top, left, height, upright, true},
      {top, right, height, upright, true},
  }};
}

}  // namespace crvn
