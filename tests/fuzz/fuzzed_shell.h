#pragma once
// What the fuzz targets that run shell commands share: a scratch directory
// with standard input at /dev/null, no programs, and the commands a fuzzed
// input must not reach switched off.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/exec/programs.h"
#include "shell/interp/commands.h"

namespace crvn::fuzzing {

// Once, from LLVMFuzzerInitialize.
inline void ConfineShell() {
  // A fuzzed input must never start a program, nor set the machine's clock:
  // DATE and TIME set the test clock instead (the fuzz targets run as root).
  gProgramsAllowed = false;
  setenv("CRVN_TEST_CLOCK", "the machine's time, never set", 1);
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  char directory[] = "/tmp/crvnfuzzXXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) std::abort();
}

// Before each input: fresh options and command flags. EXIT would end the
// process; EXCEPT writes attributes of any file it is given (".." included);
// DELAY and BEEP only wait.
inline void ResetShell() {
  InitOptions(*gOptions);
  ApplySettings();
  ResetCommandFlags();
  for (const char* name : {"EXIT", "EXCEPT", "DELAY", "BEEP"}) {
    const int row = LookupCommand(name, true);
    SetCommandFlags(row, CommandFlags(row) | kDisabled);
  }
  gShell.BreakState = 0;
}

// Inputs not to run: SETDOS /I+ could bring the disabled commands back, and
// no path may leave the scratch directory (redirections, TEE and TOUCH create
// files; "..." names the directory two levels up, and TREE of it walks the
// whole file system).
inline bool Refused(std::string_view text) {
  return text.find("i+") != std::string_view::npos || text.find("I+") != std::string_view::npos ||
         text.find_first_of("/\\") != std::string_view::npos ||
         text.find("..") != std::string_view::npos;
}

}  // namespace crvn::fuzzing
