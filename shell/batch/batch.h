#pragma once
// Batch files: the stack of ten frames, reading their lines, labels, the
// nesting of CALL and GOSUB, the ON hooks and the end of a file. What the
// rest of the shell asks of them (is a batch file running, its echo state,
// its position for error messages, its parameters) is here too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io.h"
#include "shell/base/batch_context.h"

namespace crvn {

constexpr int kMaxBatchFrames = 10;
// The longest batch line, as for typed lines.
constexpr size_t kBatchLineLimit = 1023;

// What SETLOCAL saved in a frame.
struct LocalState;

struct BatchFrame {
  std::string name;               // full path of the batch file
  std::vector<std::string> args;  // [0] the command name as typed, then the parameters
  int shiftCount = 0;             // SHIFT: how far parameter numbers are moved on

  // The source: the whole text in memory (.btm files, plain or expanded), or
  // the file read line by line at `offset` (reopened by name when closed).
  bool inMemory = false;
  bool compressed = false;  // the image was expanded from a compressed file
  std::string image;
  int handle = -1;  // the open file when read from disk
  // A command ran that may have changed the file (1) or replaced it (2).
  uint8_t recheck = 0;
  std::string buffer;  // read-ahead of the file, starting at bufferStart
  int64_t bufferStart = 0;
  bool bufferAtEnd = false;             // the buffer reaches the end of the file
  platform::FileVersion bufferVersion;  // the file the buffer was read from

  int64_t offset = 0;   // byte offset of the next line
  bool closed = false;  // closed for reading: end, QUIT, CANCEL, break
  int lineNumber = 0;   // the line being executed (from 1)
  int gosubDepth = 0;
  uint8_t echo = 1;  // bit 0 on, bit 1 forced on
  bool hidePosition = false;
  std::optional<std::string> onBreak, onError, onErrorMsg;
  std::string savedTitle;  // the shell's title when the file started
  std::unique_ptr<LocalState> local;
  int exitCode = 0;  // QUIT n, CANCEL n

  BatchFrame();
  ~BatchFrame();
  BatchFrame(BatchFrame&&) noexcept;
  BatchFrame& operator=(BatchFrame&&) noexcept;
};

// Index of the current frame; -1 when no batch file runs.
extern int gBatchLevel;
// The echo state at the prompt (ECHO ON/OFF typed interactively).
extern uint8_t gInteractiveEcho;

BatchFrame* CurrentBatchFrame();
// The frame at `level` (0 .. gBatchLevel), or nullptr.
BatchFrame* BatchFrameAt(int level);
void CloseAllBatchFrames();
// Flag C of a command, a redirection and a pipe's start: the running batch
// file may change meanwhile, so before its next line it is looked at again:
// its content (`mayReplace` false: a redirection may write into it), or also
// whether another file took its name (programs and file commands).
void CloseBatchFileForCommand(bool mayReplace = true);
// Puts the frame stack in effect as the batch context of the layers below
// (shell/base/batch_context.h).
void InstallBatchContext();

// The echo state that a line read from the current source starts with.
uint8_t CurrentEchoState();

// The next line of the running batch file (counted in its line number);
// false at its end. Used by the commands that read the lines after their own
// (TEXT, continuations, blocks).
bool ReadNextBatchLine(std::string& line);
// The read position of the current frame, for the commands that come back
// to a line (DO loops).
struct BatchPosition {
  int64_t offset = 0;
  int lineNumber = 0;
};
BatchPosition CurrentBatchPosition();
void SetBatchPosition(const BatchPosition& position);

// Runs the batch file `path` (found by the caller) as the command `typedName`
// with the parameters of `arguments`. Inside a batch file without CALL it
// replaces the running file (chaining) and returns StopLine; otherwise it
// runs the file to its end and returns its result.
int RunBatchFile(const std::string& path, std::string_view typedName, std::string_view arguments);
// The same, always run to its end in a frame of its own (the start-up and
// exit files, CALL).
int RunBatchFileToEnd(const std::string& path, std::string_view typedName,
                      std::string_view arguments);
// Runs lines of the current frame until it is closed or ends.
int RunBatchLines();

// How many more batch lines may run (negative: no limit). The fuzz targets
// set it, since a fuzzed batch file may loop for ever as a real one may.
extern long gBatchLineBudget;

// True when `name` ends with one of the batch extensions.
bool HasBatchExtension(std::string_view name);

// The batch state a pipe's child shell needs to run its right side as if it
// ran here (the frames with their names, parameters, positions and echo
// states), as one text; and taking it over in the child, where the frames
// serve the right side's parameters and messages but are not read on.
std::string SaveBatchStateForChild();
bool RestoreBatchStateInChild(std::string_view state);

}  // namespace crvn
