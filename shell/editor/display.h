#pragma once
// How the line editor shows its line: the display mapping and the drawing.
//
// The line is laid out from the input start (the column where the prompt
// left the cursor), cell after cell, wrapping at the console's width: a TAB
// goes on to the next tab stop of the console's write path, a wide
// character takes two cells (and goes to the next row whole when only one
// is left), a control character shows as ^ and its letter. Cells are
// counted from the input start: cell k is on row (start column + k) / width.
//
// LineDisplay keeps the cells it has drawn and, asked to show a new layout,
// writes only what differs, with the cursor moved by relative sequences
// (CR, cursor up, down, left and right) that a terminal and the window's
// screen model both act on; so the editor draws the same way in the window
// and in any terminal, and never needs to know the row it is on. Terminals
// wrap late (the cursor stays on the last column until the next character
// comes), the screen model at once: after a row is filled the next cell is
// written too and the cursor brought back with CR, so that both end at the
// start of the next row. Without cursor addressing (TERM=dumb) only
// backspace moves left; a change that needs the cursor to go up starts the
// line again on a new row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

struct DisplayCell {
  char32_t character = U' ';  // 0: the second cell of a wide character
  int attribute = 0;
  bool operator==(const DisplayCell&) const = default;
};

struct LayoutSettings {
  int startColumn = 0;
  int width = 80;
  unsigned tabStops = 8;  // as the write path counts them (0 counts as 8)
  bool stars = false;     // every character shows as '*'
};

struct LineLayout {
  std::vector<DisplayCell> cells;
  // The cell where each character starts, and one more for the line's end.
  std::vector<size_t> characterCell;
};

// Lays out `text` with every character drawn in `attribute`, the characters
// from selectionStart to selectionEnd in `selectedAttribute`.
LineLayout LayOutLine(std::u32string_view text, const LayoutSettings& settings, int attribute,
                      size_t selectionStart = 0, size_t selectionEnd = 0,
                      int selectedAttribute = 0);

// A piece of output: text in an attribute (-1: a cursor movement, no cells).
struct DisplayPiece {
  std::string bytes;
  int attribute = -1;
};

class LineDisplay {
 public:
  // A new input area from where the console cursor is.
  void Start(int startColumn, int width, bool addressing, int codePage);
  int startColumn() const { return startColumn_; }
  int width() const { return width_; }
  // The cell the console cursor is at, counted from the input start.
  size_t cursorCell() const { return cursor_; }
  const std::vector<DisplayCell>& shown() const { return shown_; }

  // Brings the console from what it shows to `cells` with the cursor at
  // cell `cursor`; the pieces to write are appended to `out`. false when
  // the line had to start again on a new row (no cursor addressing): the
  // caller lays it out afresh from the new start and shows it again.
  bool Show(const std::vector<DisplayCell>& cells, size_t cursor, std::vector<DisplayPiece>& out);
  // Moves the cursor only.
  void MoveCursor(size_t cell, std::vector<DisplayPiece>& out);
  // The console's width changed to `width`: the cursor goes back to the
  // input start (as the rows stood at the old width), what was shown is
  // erased, and the next Show draws everything at the new width.
  void Resize(int width, std::vector<DisplayPiece>& out);
  // Forgets what is shown: the next Show draws everything from the cursor's
  // place, which becomes the input start at `startColumn`.
  void Restart(int startColumn);

 private:
  int Row(size_t cell) const { return (startColumn_ + static_cast<int>(cell)) / width_; }
  int Column(size_t cell) const { return (startColumn_ + static_cast<int>(cell)) % width_; }
  void Move(size_t to, std::vector<DisplayPiece>& out);
  void WriteCells(size_t from, size_t to, const std::vector<DisplayCell>& cells,
                  std::vector<DisplayPiece>& out);
  void Emit(std::vector<DisplayPiece>& out, std::string_view bytes, int attribute);
  void EmitCell(std::vector<DisplayPiece>& out, const DisplayCell& cell);

  std::vector<DisplayCell> shown_;
  size_t cursor_ = 0;
  int startColumn_ = 0;
  int width_ = 80;
  bool addressing_ = true;
  int codePage_ = 1208;
};

}  // namespace crvn
