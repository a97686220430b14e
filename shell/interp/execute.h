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

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crvn {

// ExecuteLine mode bits.
constexpr int kLineInteractive = 0x01;  // typed at the prompt: history log, newline after
constexpr int kLineFromBatch = 0x02;    // read from a batch file: single-step applies
// The text is the shell's line (typed or read from a batch file), so its echo
// follows the echo state; any other text runs without echo.
constexpr int kLineEchoState = 0x100;

// Executes one line; returns the result of the last command (3 after a break).
int ExecuteLine(std::string_view text, int mode);
// Runs one command; `rest` is the remainder of its line.
int ExecuteCommand(std::string& command, std::string_view rest);

// A command that returns RerunLine gives the text to execute instead of the
// rest of the line (its new command followed by that rest).
void SetRerunText(std::string text);
// The rest of the line behind the running command.
std::string_view CurrentLineRest();

// Alias expansion of the command at the start of `text`, in place. Returns 0
// or an error code after the error was reported.
using AliasLookup = std::function<std::optional<std::string>(std::string_view)>;
int ExpandAliases(std::string& text);
int ExpandAliases(std::string& text, const AliasLookup& lookup);

// A line that ends with the escape character (or %=) continues on the next
// line. Returns 0, or AbandonLine after an error.
int ReadContinuation(std::string& text);
// Completes a group that begins with `(` at `start` by reading lines until its
// `)`; with `strip` the outer parentheses are removed. Returns 0, 2 or
// AbandonLine.
int ReadParenGroup(std::string& text, size_t start, bool strip);

}  // namespace crvn
