#include "shell/base/brk.h"

#include "platform/io.h"
#include "shell/base/batch_context.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/state.h"

namespace crvn {

namespace {
int gOpenHandle = -1;
void (*gReleaseOutputHold)() = nullptr;

void ReleaseOutputHold() {
  if (gReleaseOutputHold) gReleaseOutputHold();
}
}  // namespace

void SetOutputHoldRelease(void (*release)()) { gReleaseOutputHold = release; }

void RecordOpenHandle(int handle) { gOpenHandle = handle; }
void ForgetOpenHandle() { gOpenHandle = -1; }

void BreakUnwind() {
  gShell.outputPause = false;
  ReleaseOutputHold();
  gShell.commaSuppression = false;
  if (gOpenHandle >= 0) {
    platform::CloseHandle(gOpenHandle);
    gOpenHandle = -1;
  }
  throw BreakUnwinding{-1};
}

void UnwindForBrokenPipe() {
  gShell.outputPause = false;
  throw BreakUnwinding{kBrokenPipeUnwind};
}

void HandleCtrlC() {
  // A break typed while output is held ends the hold: the "^C" below must
  // not wait for another key.
  ReleaseOutputHold();
  FrontEnd& frontEnd = ActiveFrontEnd();
  const std::string_view echo = frontEnd.BreakEcho();
  // "^C" goes to the console; when standard output is a file or a pipe, the
  // note goes to standard error so the output stays clean.
  WriteHandle(IsConsole(kStdOut) ? kStdOut : kStdErr, echo);
  gShell.BreakState |= kBreakCtrlC;
  CurrentBatch().CtrlCTyped();
  BreakUnwind();
}

void PumpMessages(bool wait) {
  if (gShell.outputPause) return;
  ActiveFrontEnd().Pump(wait);
}

}  // namespace crvn
