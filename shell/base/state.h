#pragma once
// Process-wide shell state: the results every Part reads and writes, the
// break flags, and the facts gathered at start-up.

#include <cstdint>
#include <string>

namespace crvn {

// What a handler returns besides a command's own numbers: 0 done, 1 the
// usage was shown, 2 an error was reported, and this one.
constexpr int kResultCancelled = 3;  // a break (or the user's answer) ended it

// Result sentinels: commands return them to steer line execution. They are
// not error levels.
constexpr int StopLine = 4095;
constexpr int AbandonLine = 31420;
constexpr int ReturnFromGosub = 31421;
constexpr int RerunLine = 1638;

// BreakState bits.
constexpr uint32_t kBreakCtrlC = 0x03;
constexpr uint32_t kBreakErrorHandler = 0x800;

// The line buffer: a line typed or read is at most 1023 characters;
// continuations fill the buffer up to 2046.
constexpr size_t kLineBufferSize = 2048;
constexpr size_t kLineLimit = 1023;

struct ShellState {
  int32_t ErrorLevel = 0;
  int32_t LastCommandResult = 0;
  int32_t LastCommandResultCopy = 0;  // the copy the internal variables read
  int32_t LastSystemError = 0;
  uint32_t BreakState = 0;
  bool transient = false;
  bool keepRunning = false;
  bool outputPause = false;
  bool runningStartFile = false;
  bool commaSuppression = false;
  int exitCounter = 0;
  int activePipes = 0;         // pipes this shell's commands are writing into just now
  bool pipeRightSide = false;  // this shell was started for a pipe's right side
  int outputError = 0;         // why a write to standard output failed in this command (errno)

  std::string executablePath;  // full path of the running shell
  std::string shellFileName;   // its file-name part
  std::string commandTail;     // the shell's own arguments joined
  std::string iniFileName;     // the INI file in use
  bool iniLocated = false;
  std::string startFile = "CVSTART";
  std::string exitFile = "CVEXIT";
  std::string currentCommandName;  // for ShowUsage
  std::string currentCommandText;  // the command as the handler received it
  std::string defaultTitle;
  std::string currentTitle;
  int processId = 0;
  int sessionId = 0;
};

extern ShellState gShell;

}  // namespace crvn
