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

}  // namespace crvn
