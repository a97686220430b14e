// Fuzzes line execution: splitting, conditionals, groups, prefixes and the
// dispatch of the commands found, in a confined shell (fuzzed_shell.h).
// Run it with -close_fd_mask=3 to keep the shell's output off the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/interp/execute.h"
#include "tests/fuzz/fuzzed_shell.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  crvn::fuzzing::ConfineShell();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crvn::fuzzing::ResetShell();
  std::string line(reinterpret_cast<const char*>(data), size);
  if (crvn::fuzzing::Refused(line)) return 0;
  crvn::ExecuteLine(line, size % 2 ? crvn::kLineEchoState : 0);
  return 0;
}
