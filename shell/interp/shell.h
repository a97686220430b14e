#pragma once
// Start-up, the command loop and the orderly exit.
//
// ShellMain runs the start-up sequence (options, country settings, the shell's
// own arguments, the INI file, the banner, the start-up batch file, the first
// command) and enters the command loop: show the prompt, read a line, execute
// it. A break anywhere unwinds to the loop, which starts its pass again.

#include <string>
#include <string_view>

namespace crvn {

int ShellMain(int argc, char** argv);
[[noreturn]] void ExitShell();
// A termination signal (the terminal closed, a kill): let go of the shared
// stores and end with code 3, without the exit batch file.
[[noreturn]] void TerminateShell();

// Reads one line from `handle` into `line`; returns the bytes consumed
// (0 at the end of input).
size_t ReadLine(int handle, std::string& line, size_t limit);
void ShowPrompt();
// The prompt text for a PROMPT value (its codes expanded).
std::string ExpandPromptCodes(std::string_view prompt);
// Finds and runs the start-up or exit batch file `name`.
void RunStartupFile(const std::string& name);
void LocateIniFile();

// The shell's command tail rebuilt from an argument vector: arguments joined
// with single blanks, an argument with a blank or tab in double quotes.
std::string JoinCommandTail(int argc, char** argv);
// Removes one pair of enclosing double quotes unless the quoted text's first
// argument names an existing file.
std::string StripEnclosingQuotes(std::string_view text);

}  // namespace crvn
