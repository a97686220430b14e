/*
 * Turns mouse gestures into a marked range, marked cells into text, and pasted text into key
 * entries. A gesture runs from Press through Drag to Release: Press sets the anchor, Drag marks
 * from there to the current place, and Release says where it ended and whether to copy. The range
 * itself lives in the ScreenView, which can move or clear it between these calls, so Release reads
 * it back from there. CellAtPixel and CellUnderPixel supply store places from window pixels.
 */
#include "shell/console/selection.h"

#include <algorithm>

#include "shell/console/codepage.h"
#include "shell/console/key_buffer.h"

namespace crvn {

namespace {

// NUL and control cells count as blank along with the space, so they end a word too.
bool Blank(char32_t c) { return c <= U' '; }

}  // namespace

bool IsCharacterCell(char32_t cell) { return cell <= 0x10FFFF; }

namespace {

// Rows beyond the store's are clamped to it: a drag past the last row ends
// at the write position's row.
int ClampRow(const ScreenView& view, int row) {
  return std::clamp(row, 0, view.Screen().CursorRow());
}

}  // namespace

void ConsoleSelection::Press(ScreenPoint place, bool secondButton) {
  view_.ClearSelection();
  anchor_ = place;
  secondButton_ = secondButton;
  state_ = State::kPressed;
}

bool ConsoleSelection::Drag(ScreenPoint place) {
  if (state_ == State::kNone) return false;
  // The first move already sets the end: the window system may join the
  // moves of a quick drag into one. A hand that shakes while it clicks
  // stays at the anchor's place, which marks nothing.
  state_ = State::kDragging;
  // The old ends are read before SetSelection replaces them; the result tells whether this move
  // changed the marks.
  const ScreenPoint before = view_.SelectionStart(), beforeEnd = view_.SelectionEnd();
  // The ends are put in order because Selected paints nothing when the end comes first. With the
  // anchor at (3,10), a drag to (2,4) marks from (2,4) up to (3,10).
  view_.SetSelection(std::min(anchor_, place), std::max(anchor_, place));
  return view_.SelectionStart() != before || view_.SelectionEnd() != beforeEnd;
}

ConsoleSelection::Released ConsoleSelection::Release() {
  Released released;
  if (state_ == State::kNone) return released;
  // Reports the end opposite the anchor, or the anchor itself when nothing is held, as after a
  // press without a drag.
  released.end = view_.HasSelection() ? (view_.SelectionStart() == anchor_ ? view_.SelectionEnd()
                                                                           : view_.SelectionStart())
                                      : anchor_;
  released.marked = state_ == State::kDragging && view_.HasSelection() &&
                    view_.SelectionStart() < view_.SelectionEnd();
  // A drag that came back to the anchor leaves an empty range that HasSelection still counts, so
  // it is cleared here.
  if (!released.marked) view_.ClearSelection();
  released.copy = released.marked && secondButton_;
  state_ = State::kNone;
  return released;
}

// The old selection goes first, so a blank cell or a place past the line's end returns false with
// nothing marked.
bool ConsoleSelection::SelectWord(ScreenPoint cell) {
  state_ = State::kNone;
  view_.ClearSelection();
  const ScreenRowView row = view_.Screen().Row(cell.row);
  if (row.text == nullptr || cell.column < 0 || cell.column >= row.length ||
      Blank(row.text[cell.column]))
    return false;
  // The end is exclusive: in "ls foo", column 4 gives from 3 and to 6. The search stays within
  // this row.
  int from = cell.column, to = cell.column + 1;
  while (from > 0 && !Blank(row.text[from - 1])) --from;
  while (to < row.length && !Blank(row.text[to])) ++to;
  view_.SetSelection({cell.row, from}, {cell.row, to});
  return true;
}

void ConsoleSelection::SelectAll() {
  state_ = State::kNone;
  const ScreenBuffer& screen = view_.Screen();
  view_.SetSelection({0, 0}, {screen.CursorRow(), screen.CursorColumn()});
}

ScreenPoint CellAtPixel(const ScreenView& view, int x, int y, int cellWidth, int cellHeight) {
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  // Pixels left of or above the area count as negative cells, not as 0.
  const int rowOffset = y >= 0 ? y / cellHeight : -((-y + cellHeight - 1) / cellHeight);
  // Columns round to the nearest cell edge, since a mark ends between characters: with cells 8
  // wide, x = 11 gives 1 and x = 12 gives 2.
  const int columnOffset =
      x >= 0 ? (x + cellWidth / 2) / cellWidth : -((-x + cellWidth / 2) / cellWidth);
  const int row = ClampRow(view, view.TopRow() + rowOffset);
  // Width itself is allowed, so that an exclusive end can take in the last column.
  const int column = std::clamp(view.LeftColumn() + columnOffset, 0, view.Screen().Width());
  return {row, column};
}

ScreenPoint CellUnderPixel(const ScreenView& view, int x, int y, int cellWidth, int cellHeight) {
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  const int row = ClampRow(view, view.TopRow() + std::max(0, y) / cellHeight);
  // Here the column is the cell that holds the pixel, without rounding: x = 12 with cells 8 wide
  // gives 1, and the last result is Width - 1.
  const int column = std::clamp(view.LeftColumn() + std::max(0, x) / cellWidth, 0,
                                std::max(0, view.Screen().Width() - 1));
  return {row, column};
}

std::string SelectedText(const ScreenView& view) {
  std::string text;
  // A flag, not a test for empty text, so that empty lines at the start keep their line breaks.
  bool first = true;
  for (std::u32string line : view.SelectedLines()) {
    if (!first) text += '\n';
    first = false;
    // Blanks that fill a row out to the width (an erased line, a redrawn
    // input) are no part of the text.
    while (!line.empty() && (line.back() == U' ' || line.back() == 0)) line.pop_back();
    for (const char32_t c : line)
      if (IsCharacterCell(c)) AppendUtf8(text, c < U' ' ? U' ' : c);
  }
  return text;
}

// Line breaks and NULs are dropped, so "ab\ncd" becomes four entries on one input line. One
// decoder serves the whole text because a character can span several bytes.
std::vector<uint32_t> PasteEntries(std::string_view text) {
  std::vector<uint32_t> entries;
  entries.reserve(text.size());
  TextDecoder decoder;
  decoder.Reset(kCodePageUtf8);
  for (const char byte : text) {
    char32_t decoded[2];
    const int count = decoder.Feed(static_cast<uint8_t>(byte), decoded);
    for (int i = 0; i < count; ++i)
      if (decoded[i] != U'\r' && decoded[i] != U'\n' && decoded[i] != 0)
        entries.push_back(CharacterEntry(decoded[i]));
  }
  return entries;
}

bool SelectionWithin(const ScreenView& view, ScreenPoint start, ScreenPoint end) {
  if (!view.HasSelection()) return false;
  const ScreenPoint from = std::min(view.SelectionStart(), view.SelectionEnd());
  const ScreenPoint to = std::max(view.SelectionStart(), view.SelectionEnd());
  // Touching the limits counts as within: for limits (5,2) and (5,10), a selection of exactly that
  // range passes and one from (5,1) does not.
  return from < to && start <= from && to <= end;
}

EditMenuState EditMenuRules(const EditFacts& facts) {
  EditMenuState state;
  // An active viewer takes over the menu: copy follows its selection, and the console's selection
  // and the clipboard are not looked at.
  if (facts.viewerActive) {
    state.copy = facts.viewerSelection;
    return state;
  }
  state.cut = state.del = facts.selection && facts.selectionInInput;
  state.copy = state.copyPaste = facts.selection;
  state.paste = facts.clipboardText;
  return state;
}

}  // namespace crvn
