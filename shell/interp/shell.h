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

class FrontEnd;
class ScreenClient;

// The window front end as start-up receives it.
struct WindowFrontEnd {
  FrontEnd* frontEnd = nullptr;
  ScreenClient* screenClient = nullptr;
  // Why there is none: the module could not be loaded, or no display.
  std::string failure;
};

// The front ends the program offers start-up: the plain one, always there
// (also the screen buffer's client on a terminal), and the window, opened
// when the shell is interactive at a desktop or is told to.
struct FrontEnds {
  FrontEnd* plain = nullptr;
  ScreenClient* plainScreen = nullptr;
  WindowFrontEnd (*openWindow)(int* argc, char** argv) = nullptr;
};

int ShellMain(int argc, char** argv, const FrontEnds& frontEnds);

// The banner a shell shows when it starts to read commands.
void PrintBanner();
[[noreturn]] void ExitShell();
// A termination signal (the terminal closed, a kill): let go of the shared
// stores and end with code 3, without the exit batch file.
[[noreturn]] void TerminateShell();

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
