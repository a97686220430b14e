#pragma once
// Keys typed in the window for a program that runs on the console's
// pseudo-terminal: the bytes a terminal of the type the program was given
// (TERM=ansi) sends for them.
//
// Characters go as the current code page's bytes (UTF-8 by default), Ctrl
// with a letter as its control character, Alt as an ESC before the key.
// The keys the ansi entry names go as it names them (the arrows ESC [ A to
// D, Home ESC [ H, Insert ESC [ L, Backspace ^H, Shift+Tab ESC [ Z); the
// others as the common VT220 and xterm forms that programs know without
// being told (End ESC [ F, Page Up and Down ESC [ 5 ~ and 6 ~, Delete
// ESC [ 3 ~, F1 to F4 ESC O P to S, F5 to F12 ESC [ 15 ~ to 24 ~), with
// Shift, Alt and Ctrl as xterm's modifier number (ESC [ 1 ; 5 A is
// Ctrl+Up). In cursor-key application mode the unmodified arrows, Home and
// End go as ESC O A and so on.

#include <string>

#include "shell/console/keys.h"

namespace crvn::window {

// The bytes for one key press; empty for a key that sends nothing (a
// modifier alone, a dead key). `control` is the control character the
// toolkit gave for a Ctrl combination without a letter (Ctrl+[ is ESC),
// else 0.
std::string TerminalKeyBytes(const WindowKeystroke& keystroke, char control,
                             bool applicationCursorKeys);

}  // namespace crvn::window
