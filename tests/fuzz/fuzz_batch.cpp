// Fuzzes the batch interpreter with whole batch files: reading lines with any
// line ends and bytes, labels, GOTO and GOSUB, CALL of itself, SHIFT, ON
// hooks, SETLOCAL. The bytes become f.btm (held in memory) or f.cmd (read
// from disk) in a scratch directory. EXIT is disabled and no program may be
// started. Run it with -close_fd_mask=3 to keep the output off the screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/core/commands.h"
#include "shell/core/state.h"
#include "shell/exec/programs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  char directory[] = "/tmp/crvnfuzzXXXXXX";
  if (mkdtemp(directory) && chdir(directory) != 0) return 0;
  crvn::gProgramsAllowed = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  crvn::InitOptions(*crvn::gOptions);
  crvn::ResetCommandFlags();
  // EXIT would end the process; EXCEPT writes attributes of any file it is
  // given (".." included); DELAY and BEEP only wait.
  for (const char* name : {"EXIT", "EXCEPT", "DELAY", "BEEP"}) {
    const int row = crvn::LookupCommand(name, true);
    crvn::SetCommandFlags(row, crvn::CommandFlags(row) | crvn::kDisabled);
  }
  crvn::gShell.BreakState = 0;
  crvn::gBatchLineBudget = 300;  // GOTO and DO may loop for ever, as in real files
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // SETDOS /I+ could bring EXIT back: keep the fuzzer away from it.
  if (text.find("i+") != std::string::npos || text.find("I+") != std::string::npos) return 0;
  // No path may leave the scratch directory (redirections create files).
  if (text.find_first_of("/\\") != std::string::npos) return 0;
  const std::string name = (data[0] & 1) ? "f.cmd" : "f.btm";
  std::ofstream(name, std::ios::binary) << text;
  crvn::RunBatchFileToEnd(name, name, "a b c");
  return 0;
}
