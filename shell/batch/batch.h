#pragma once
// Batch files: the frame stack and what the rest of the shell asks of it
// (is a batch file running, its echo state, its position for error messages,
// its ON ERROR handlers). The frames hold what each running batch file needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

constexpr int kMaxBatchFrames = 10;

struct BatchFrame {
  std::string name;       // full path of the batch file
  std::string arguments;  // its command tail
  int shiftCount = 0;     // SHIFT: how far parameter numbers are moved on
  std::vector<std::string> lines;
  size_t nextLine = 0;    // index of the next line to read
  int lineNumber = 0;     // the line being executed (1-based)
  uint8_t echo = 1;       // bit 0 on, bit 1 forced on
  bool closed = false;    // closed for reading: execute nothing more
  bool hidePosition = false;
  std::string savedTitle;  // the shell's title when the file started
};

// Index of the current frame; -1 when no batch file runs.
extern int gBatchLevel;
// The echo state at the prompt (ECHO ON/OFF typed interactively).
extern uint8_t gInteractiveEcho;

bool BatchActive();
BatchFrame* CurrentBatchFrame();
void CloseAllBatchFrames();
// Flag C of a command: the running batch file's handle is closed before it
// runs. Batch files are held in memory, so there is nothing to close.
void CloseBatchFileForCommand();
// "%s [%d]  " with the running batch file's name and line, or "".
std::string BatchPositionPrefix();

// ON ERROR and ON ERRORMSG of the current frame.
bool BatchErrorHandlerArmed();
bool BatchErrorMessageHandlerArmed();
[[noreturn]] void UnwindToBatchErrorHandler();

// Element `index` of the current frame's parameter list, which is the batch
// file's name followed by the arguments of its command tail (split as
// commands split their arguments). The shift count is not applied. Nothing
// when no batch file runs or the list is shorter.
std::optional<std::string> BatchArgument(int index);
// The length of that list (0 when no batch file runs).
int BatchArgumentCount();

// The echo state that a line read from the current source starts with.
uint8_t CurrentEchoState();

// The next line of the running batch file (counted in its line number);
// false at its end.
bool ReadNextBatchLine(std::string& line);

// Runs a batch file to its end with the given arguments; returns the result
// of its last command.
int RunBatchFile(const std::string& path, std::string_view arguments);

// True when `name` ends with one of the batch extensions.
bool HasBatchExtension(std::string_view name);

}  // namespace crvn

namespace crvn {
// The batch state a pipe's child shell needs to run its right side as if it
// ran here (the frames with their names, arguments, positions and echo
// states), as one text; and taking it over in the child, where the frames
// serve the right side's parameters and messages but are not read on.
std::string SaveBatchStateForChild();
bool RestoreBatchStateInChild(std::string_view state);
}  // namespace crvn
