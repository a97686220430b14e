// Fuzzes the batch interpreter with whole batch files: reading lines with any
// line ends and bytes, labels, GOTO and GOSUB, CALL of itself, SHIFT, ON
// hooks, SETLOCAL. The bytes become f.btm (held in memory) or f.cmd (read
// from disk) in a confined shell (fuzzed_shell.h). Run it with
// -close_fd_mask=3 to keep the output off the screen.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "shell/batch/batch.h"
#include "tests/fuzz/fuzzed_shell.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  crvn::fuzzing::ConfineShell();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  crvn::fuzzing::ResetShell();
  crvn::gBatchLineBudget = 300;  // GOTO and DO may loop for ever, as in real files
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (crvn::fuzzing::Refused(text)) return 0;
  const std::string name = (data[0] & 1) ? "f.cmd" : "f.btm";
  std::ofstream(name, std::ios::binary) << text;
  crvn::RunBatchFileToEnd(name, name, "a b c");
  return 0;
}
