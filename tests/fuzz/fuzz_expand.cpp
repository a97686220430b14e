// Fuzzes variable expansion: the input's lines before the last are
// environment entries (NAME=VALUE, a leading \x01 makes a FOR variable), the
// last line is expanded, as a command when the input's length is even and as
// a fragment otherwise. Error messages go to standard error; run it with
// -close_fd_mask=2 to keep them off the screen. Variable functions run lines
// and open files, so the shell is confined as for the other targets
// (fuzzed_shell.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/config/options.h"
#include "shell/stores/stores.h"
#include "shell/vars/expand.h"
#include "tests/fuzz/fuzzed_shell.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  crvn::fuzzing::ConfineShell();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = (crvn::LoadEnvironment(), true);
  (void)loaded;
  crvn::fuzzing::ResetShell();
  crvn::VarList& environment = crvn::Environment();
  crvn::ClearVarList(environment);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int entries = 0; entries < 8; ++entries) {
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos) break;
    const std::string_view entry = input.substr(0, newline);
    if (entry.find('=') != std::string_view::npos && entry.find('\0') == std::string_view::npos)
      crvn::SetVar(entry, environment);
    input.remove_prefix(newline + 1);
  }
  std::string line(input.substr(0, 2046));
  crvn::ExpandVariables(line, size % 2 ? crvn::kExpandFragment : crvn::kExpandCommand);
  return 0;
}
