#pragma once
// Redirection and pipes around one command.

#include <string>
#include <string_view>

namespace crvn {

// The redirections of one line: what to undo when the command ends.
struct RedirectionContext {
  static constexpr int kHandles = 10;
  static constexpr int kNotSaved = -1;     // the handle was not redirected
  static constexpr int kSavedClosed = -2;  // it was redirected while closed
  // For handles 0-9: a close-on-exec duplicate of the handle as it was
  // before its first redirection.
  int saved[kHandles] = {kNotSaved, kNotSaved, kNotSaved, kNotSaved, kNotSaved,
                         kNotSaved, kNotSaved, kNotSaved, kNotSaved, kNotSaved};
  bool active = false;
  // Forgets the pipe state; the saved handles are given back only by
  // RestoreRedirection.
  void Clear() { active = false; }
};

// Applies the redirections written in `command` (and removes them from its
// text). Returns 0, or non-zero after an error was reported.
int ApplyRedirection(std::string& command, RedirectionContext& context);
// Starts the right-hand side of a pipe; the left side's output goes to it.
int StartPipe(RedirectionContext& context, std::string_view rightSide);
// Undoes the redirections; may replace `result` with the pipe's exit code.
void RestoreRedirection(RedirectionContext& context, int& result);
// In a shell started for a pipe: hands the rest of the line back to the
// parent. Returns true when it did (the rest is not executed here).
bool HandBackToPipeParent(std::string_view rest);

}  // namespace crvn
