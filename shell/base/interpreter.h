#pragma once
// What the layers below the interpreter ask of it.
//
// Line execution and the command table live in the interpreter
// (shell/interp), above the feature folders. The commands that run further
// lines (IF, FOR, DO, SWITCH, GLOBAL, a batch file's lines) and those that
// ask about internal commands (IF ISINTERNAL, SETDOS /I) reach them through
// these functions; the interpreter installs itself at start-up
// (InstallInterpreter). The rest of the running line and the text a command
// leaves to run in its place are plain state kept here.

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

// Executes one line as a nested run, as CALL does: a batch file it starts
// runs to its end and the running one goes on after it. Returns the result
// of the last command.
int ExecuteNestedLine(std::string_view text);
// Runs `text` as the right side of a pipe is run (the program itself when it
// is a plain program, else a child shell that has this shell's batch state),
// with its standard output going into a pipe that is read into `output` to
// its end (at most `limit` bytes kept). Its exit code becomes ErrorLevel, as
// after a pipe. Returns 0, or 2 after an error was reported.
int CaptureLineOutput(std::string_view text, std::string& output, size_t limit);

// `text` starts with the name of an internal command that is not disabled.
bool IsInternalCommand(std::string_view text);
// Disables (SETDOS /I-) or enables again (/I+) the internal command whose
// name `text` starts with; false when there is no such command.
bool EnableInternalCommand(std::string_view text, bool enabled);

// What the interpreter installs.
struct InterpreterCalls {
  int (*executeLine)(std::string_view text, int mode);
  bool (*isInternalCommand)(std::string_view text);
  bool (*enableInternalCommand)(std::string_view text, bool enabled);
  int (*executeNestedLine)(std::string_view text);
  int (*captureLineOutput)(std::string_view text, std::string& output, size_t limit);
};
void SetInterpreterCalls(const InterpreterCalls& calls);

// The rest of the line behind each running command, innermost last: line
// execution pushes it while the command runs.
std::string_view CurrentLineRest();
void PushLineRest(std::string_view rest);
void PopLineRest();

// A command that returns RerunLine gives the text to execute instead of the
// rest of the line (its new command followed by that rest); line execution
// takes it.
void SetRerunText(std::string text);
std::string TakeRerunText();

}  // namespace crvn
