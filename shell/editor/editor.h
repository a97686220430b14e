#pragma once
// The command-line editor: every line typed at the console (the command
// line, and the inputs of ESET, INPUT, DESCRIBE, COPY con, Y and the other
// prompts) is read by it, in the window and at a terminal alike.
//
// Keys come from the console (ReadTypedKey: the window's key buffer or the
// terminal's key sequences, as KeyCodes), go through the key substitution
// table (TranslateKey, the General and Edit groups) and act on the line; the
// line is drawn by LineDisplay (display.h), lazily: only when no further
// key waits, so that a paste or a fast typist is never held up by drawing.
// The command line adds history recall (recall.h), file-name completion
// (completion.h), the history and directory popups (PopupList), alias
// expansion, keystroke aliases and tool-bar buttons.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/console/screen_view.h"

namespace crvn {

// Puts the editor behind EditLine (shell/base/line_editor.h). The shell's
// start-up installs it with the interpreter.
void InstallCommandLineEditor();

// The editor itself (what EditLine calls once installed).
size_t EditCommandLine(std::string& line, size_t maximum, uint32_t flags);

// A tool-bar button's text, which the editor feeds as keys when it reads
// the tool bar's key (kToolBarKey): shown while typed unless its mode is 2
// or more, and run (as if Enter followed) when its mode is above 0. The
// window's tool bar installs where the pressed button's text comes from.
struct ToolBarButton {
  std::string text;
  int mode = 0;
};
using ToolBarSource = std::optional<ToolBarButton> (*)();
void SetToolBarSource(ToolBarSource source);

// The window's mouse and Edit menu and the line being edited. The line
// occupies the store's cells from `start` up to `end` (the place after its
// last character); false when no line is being edited in the window with
// its characters shown.
bool CurrentInputArea(ScreenPoint& start, ScreenPoint& end);
// What the window asks of the editor, done when it reads its next key (the
// request puts kSelectionMarker into the key buffer): the console's
// selection from `from` up to `to`, which lies in the line, becomes the
// line's selection, and the cursor goes to the character at `cursor` (with
// `from` equal to `to` only the cursor moves); or the line's characters in
// the cells from `from` up to `to` are deleted (Cut, Delete). A later
// request replaces one not yet done.
void RequestInputSelection(ScreenPoint from, ScreenPoint to, ScreenPoint cursor);
void RequestDeleteInput(ScreenPoint from, ScreenPoint to);
// A command line that a menu entry runs (a new window, a shutdown): run by
// the command line's input when it next reads a key, the line being edited
// kept (shown again below what the command wrote). Asked for while a
// command runs, it waits for the next prompt.
void RequestMenuCommand(std::string line);

}  // namespace crvn
