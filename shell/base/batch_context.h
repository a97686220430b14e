#pragma once
// What the layers below the batch interpreter may know of the batch file that
// runs: error reporting asks for its position and lets its ON ERROR handlers
// take over, the title keeps its name and saved title, variable expansion
// reads its parameters, the internal variables its depth, name and line, and
// GLOBAL notices when it changed.
//
// The batch interpreter (shell/batch) installs its frame stack here; until
// then, and in a program without it, no batch file runs.

#include <optional>
#include <string>
#include <string_view>

namespace crvn {

class BatchContext {
 public:
  virtual ~BatchContext() = default;

  // How many batch files are nested; 0 when none runs. The questions below
  // are about the innermost one and have empty answers when none runs.
  virtual int Depth() const = 0;
  // Its full path and the number of the line it executes (from 1).
  virtual std::string_view Name() const = 0;
  virtual int LineNumber() const = 0;
  // It was closed for reading: its end, QUIT, CANCEL, a break.
  virtual bool Closed() const = 0;
  // Element `index` of its parameter list (0: the command name as typed), the
  // shift not applied; nothing when the list is shorter. The list's length,
  // and how far SHIFT has moved the parameter numbers on.
  virtual std::optional<std::string> Argument(int index) const = 0;
  virtual int ArgumentCount() const = 0;
  virtual int ShiftCount() const = 0;
  // The shell's title when it started.
  virtual std::string_view SavedTitle() const = 0;
  // "name [line]  " for the start of a message, or "" (also when it hides
  // its position).
  virtual std::string PositionPrefix() const = 0;
  // An error or usage message is about to be printed (`printed` false) or
  // has been printed (true). An armed ON ERROR handler takes over before the
  // message, ON ERRORMSG after it: the call then unwinds to it.
  virtual void MessageReported(bool printed) = 0;
  // Ctrl+C was typed (before the break unwinds).
  virtual void CtrlCTyped() = 0;
};

// The batch context in effect.
BatchContext& CurrentBatch();
inline bool BatchActive() { return CurrentBatch().Depth() > 0; }
// Installs the batch interpreter's context (nullptr: none runs).
void SetBatchContext(BatchContext* context);

}  // namespace crvn
