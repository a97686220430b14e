#pragma once
// Line execution: a line of text becomes executed commands.
//
// ExecuteLine splits a line at the command separator, `&&`, `||` and `|`,
// honouring quotes, back-quotes, parentheses and the escape character; for
// each command it expands aliases and variables, handles the @, * and ?
// prefixes and REM, reads continuation lines and parenthesised groups,
// applies redirection and pipes, and dispatches through ExecuteCommand. The
// rest of the line lives on ExecuteLine's own stack while a command runs, so
// commands that run further lines (IF, FOR, DO, GLOBAL) nest freely.

#include <string>
#include <string_view>

#include "shell/base/interpreter.h"

namespace crvn {

// ExecuteLine (shell/base/interpreter.h) comes here: executes one line and
// returns the result of the last command (3 after a break).
int ExecuteLineInInterpreter(std::string_view text, int mode);
// Runs one command; `rest` is the remainder of its line.
int ExecuteCommand(std::string& command, std::string_view rest);

// A line that ends with the escape character (or %=) continues on the next
// line. Returns 0, or AbandonLine after an error.
int ReadContinuation(std::string& text);
// Completes a group that begins with `(` at `start` by reading lines until its
// `)`; with `strip` the outer parentheses are removed. Returns 0, 2 or
// AbandonLine.
int ReadParenGroup(std::string& text, size_t start, bool strip);

}  // namespace crvn
