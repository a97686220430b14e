#pragma once
// Redirection and pipes around one command.

#include <memory>
#include <string>
#include <string_view>

#include "platform/child.h"

namespace crvn {

namespace platform {
class SharedSegment;
}

// The redirections of one line: what to undo when the command ends.
struct RedirectionContext {
  static constexpr int kHandles = 10;
  static constexpr int kNotSaved = -1;     // the handle was not redirected
  static constexpr int kSavedClosed = -2;  // it was redirected while closed
  // For handles 0-9: a close-on-exec duplicate of the handle as it was
  // before its first redirection.
  int saved[kHandles] = {kNotSaved, kNotSaved, kNotSaved, kNotSaved, kNotSaved,
                         kNotSaved, kNotSaved, kNotSaved, kNotSaved, kNotSaved};
  bool anySaved = false;  // some handle above is saved (most commands redirect none)
  // Handles 1 and 2 redirected to CLIP:: the transfer file, put on the
  // clipboard when the command ends; -1 when not.
  int clipboard[3] = {-1, -1, -1};
  // The pipe's right side while it runs, and its hand-over block when it is
  // a child shell.
  platform::Child pipeChild;
  std::unique_ptr<platform::SharedSegment> pipeBlock;
  // The rest of the line the right side handed back, run by this shell next.
  std::string handedBack;

  RedirectionContext();
  RedirectionContext(const RedirectionContext&) = delete;
  RedirectionContext& operator=(const RedirectionContext&) = delete;
  // A context left by a break still owns its right side: it is killed.
  ~RedirectionContext();

  bool PipeActive() const { return pipeChild.pid > 0; }
};

// Applies the redirections written in `command` (and removes them from its
// text). Returns 0, or non-zero after an error was reported.
int ApplyRedirection(std::string& command, RedirectionContext& context);
// Starts the right-hand side of a pipe; the left side's output goes to it.
// 0 when it runs, 2 after an error was reported.
int StartPipe(RedirectionContext& context, std::string_view rightSide);
// Starts `line` as a pipe's right side runs: the program itself when it is
// a plain program, else a child copy of the shell with this shell's batch
// state (which runs the whole line as one group with `wholeLine`). `input`
// and `output` become its standard input and output (-1: the shell's own).
// 0 when it runs (`child` and `block` are the caller's then), 2 after an
// error was reported.
int StartRightSide(std::string_view line, int input, int output, bool wholeLine,
                   platform::Child& child, std::unique_ptr<platform::SharedSegment>& block);
// Undoes the redirections; waits for the pipe's right side, whose exit code
// becomes ErrorLevel (and `result` when it is not 0).
void RestoreRedirection(RedirectionContext& context, int& result);
// A break: kills the pipe's right side (with everything it started), then
// restores as RestoreRedirection does.
void AbandonRedirection(RedirectionContext& context, int& result);

// In a shell started for a pipe: hands the rest of the line back to the
// parent. Returns true when it did (the rest is not executed here).
bool HandBackToPipeParent(std::string_view rest);
// Start-up of a shell started for a pipe: takes over the hand-over block
// named in CV2PIPE (the batch state) and arms the hand-back for the first
// command. False when this shell was not started for a pipe.
bool AttachPipeBlock();
// The hand-back acts only for the line the shell was started with, not for
// its start-up file, groups or batch files.
void ArmPipeHandBack(bool armed);

}  // namespace crvn
