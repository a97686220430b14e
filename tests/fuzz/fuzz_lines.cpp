// Fuzzes line execution: splitting, conditionals, groups, prefixes and the
// dispatch of the commands found. EXIT is disabled (it would end the
// process); input comes from /dev/null. Run it with -close_fd_mask=3 to keep
// the shell's output off the screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/config/options.h"
#include "shell/core/commands.h"
#include "shell/core/execute.h"
#include "shell/core/state.h"
#include "shell/exec/programs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  char directory[] = "/tmp/crvnfuzzXXXXXX";
  if (mkdtemp(directory) && chdir(directory) != 0) return 0;
  // A fuzzed line must never start a program.
  crvn::gProgramsAllowed = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crvn::InitOptions(*crvn::gOptions);
  crvn::ResetCommandFlags();
  // EXIT would end the process; EXCEPT writes attributes of any file it is
  // given (".." included); DELAY and BEEP only wait.
  for (const char* name : {"EXIT", "EXCEPT", "DELAY", "BEEP"}) {
    const int row = crvn::LookupCommand(name, true);
    crvn::SetCommandFlags(row, crvn::CommandFlags(row) | crvn::kDisabled);
  }
  crvn::gShell.BreakState = 0;
  std::string line(reinterpret_cast<const char*>(data), size);
  // SETDOS /I+ could bring EXIT back: keep the fuzzer away from it.
  if (line.find("i+") != std::string::npos || line.find("I+") != std::string::npos) return 0;
  // No path may leave the scratch directory (redirections create files).
  if (line.find_first_of("/\\") != std::string::npos) return 0;
  crvn::ExecuteLine(line, size % 2 ? crvn::kLineEchoState : 0);
  return 0;
}
