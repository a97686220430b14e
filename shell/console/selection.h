#pragma once
// Marking text on the console with the mouse, and the texts the window's
// edit commands move.
//
// Data flow: the window's mouse events, turned into places between cells of
// the store (CellAtPixel), -> ConsoleSelection, which keeps the anchor and
// the drag state and sets the view's selection (screen_view.h) -> the
// window's painter, which draws the marked cells from the view. The marked
// text goes to the clipboard as SelectedText; a paste reaches the key buffer
// as PasteEntries. The rules live here, without a toolkit, so that they are
// tested without one; the window only maps pointers and menus onto them.
//
// Buttons: the first button marks; the second marks too and copies what it
// marked as soon as it is let go (the window's third, middle button pastes
// the desktop's primary selection, which every marking also sets).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/screen_view.h"

namespace crvn {

class ConsoleSelection {
 public:
  explicit ConsoleSelection(ScreenView& view) : view_(view) {}

  // A button went down at `place`: an old selection goes, a new one is
  // anchored there.
  void Press(ScreenPoint place, bool secondButton);
  // The pointer moved to `place` with the button held: `place` becomes the
  // moving end (a move within the anchor's place marks nothing). true when
  // the marked cells changed.
  bool Drag(ScreenPoint place);
  struct Released {
    bool marked = false;  // a drag left text marked
    bool copy = false;    // the second button marked it: copy it now
    ScreenPoint end;      // where the drag ended
  };
  // The button was let go.
  Released Release();
  // A button is held (pressed or dragging).
  bool Active() const { return state_ != State::kNone; }
  bool Dragging() const { return state_ == State::kDragging; }

  // The run of non-blank characters at `cell` (nothing on a blank).
  bool SelectWord(ScreenPoint cell);
  // From the first cell of the store to the write position.
  void SelectAll();

 private:
  enum class State { kNone, kPressed, kDragging };
  ScreenView& view_;
  State state_ = State::kNone;
  ScreenPoint anchor_;
  bool secondButton_ = false;
};

// The place between cells under the pointer at (x, y) pixels of the text
// area whose cells are cellWidth by cellHeight: a pointer past the middle of
// a cell counts as the place after it. Rows above or below the store are
// clamped to it, columns to the line width.
ScreenPoint CellAtPixel(const ScreenView& view, int x, int y, int cellWidth, int cellHeight);
// The cell under the pointer (no rounding): where a double click selects.
ScreenPoint CellUnderPixel(const ScreenView& view, int x, int y, int cellWidth, int cellHeight);

// A cell that holds a character: not the second cell of a wide one, which
// holds a value beyond Unicode's.
bool IsCharacterCell(char32_t cell);

// The marked text in UTF-8, its lines joined by line feeds, each without the
// blanks at its end; control characters kept in cells come out as blanks, a
// wide character once.
// Empty when nothing is marked.
std::string SelectedText(const ScreenView& view);

// The key-buffer entries of a paste: every character of the UTF-8 text,
// CR and LF left out, so that pasted lines run together into one input.
std::vector<uint32_t> PasteEntries(std::string_view text);

// The marked cells all lie from `start` up to `end` (an input line's cells;
// `end` is the place after its last character).
bool SelectionWithin(const ScreenView& view, ScreenPoint start, ScreenPoint end);

// Which of the Edit menu's commands can be chosen.
struct EditMenuState {
  bool cut = false, copy = false, paste = false, del = false, copyPaste = false;
  bool operator==(const EditMenuState&) const = default;
};
struct EditFacts {
  bool selection = false;         // something is marked on the console
  bool selectionInInput = false;  // and all of it lies in the line being edited
  bool clipboardText = false;     // the clipboard holds text
  bool viewerActive = false;      // a viewer (LIST, SELECT) has the window
  bool viewerSelection = false;   // and has something marked
};
// Cut and Delete need a selection in the input line, Copy and Copy+Paste any
// selection, Paste text on the clipboard; while a viewer has the window only
// Copy can be chosen, and only for the viewer's selection.
EditMenuState EditMenuRules(const EditFacts& facts);

}  // namespace crvn
