// Fuzzes the variable functions: the input's first byte picks a function
// name (or, from 200 on, the input's first line is the name), the rest is
// the argument text, handed to CallVariableFunction as expansion hands it
// over, and every fourth input also as a reference that expansion reads
// (so that arguments nest and results are scanned again). The functions
// that open, create and change files run in the confined shell of
// fuzzed_shell.h; no program starts (@EXECSTR is refused). Run it with
// -close_fd_mask=3 to keep the output off the screen.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "shell/vars/expand.h"
#include "shell/vars/functions.h"
#include "tests/fuzz/fuzzed_shell.h"

namespace {

// The names a fuzzed call most often reaches: the functions, the names that
// are recognised but not provided, and a few that are no function.
constexpr std::string_view kNames[] = {
    "ALIAS",     "ALTNAME",    "ASCII",     "ATTRIB",    "CDROM",     "CHAR",     "CLIP",
    "COMMA",     "CONVERT",    "DATE",      "DAY",       "DEC",       "DESCRIPT", "DEVICE",
    "DISKFREE",  "DISKTOTAL",  "DISKUSED",  "DOSMEM",    "DOW",       "DOWI",     "DOY",
    "EAREAD",    "EAWRITE",    "EMS",       "EVAL",      "EXEC",      "EXECSTR",  "EXETYPE",
    "EXPAND",    "EXT",        "EXTENDED",  "FILEAGE",   "FILECLOSE", "FILEDATE", "FILENAME",
    "FILEOPEN",  "FILEREAD",   "FILES",     "FILESEEK",  "FILESEEKL", "FILESIZE", "FILETIME",
    "FILEWRITE", "FILEWRITEB", "FINDCLOSE", "FINDFIRST", "FINDNEXT",  "FORMAT",   "FSTYPE",
    "FULL",      "GETDIR",     "GETFILE",   "IF",        "INC",       "INDEX",    "INIREAD",
    "INIWRITE",  "INSERT",     "INSTR",     "INT",       "LABEL",     "LEFT",     "LEN",
    "LFN",       "LINE",       "LINES",     "LOWER",     "LPT",       "MAKEAGE",  "MAKEDATE",
    "MAKETIME",  "MASTER",     "MONTH",     "NAME",      "NUMERIC",   "PATH",     "RANDOM",
    "READSCR",   "READY",      "REMOTE",    "REMOVABLE", "REPEAT",    "REPLACE",  "REXX",
    "RIGHT",     "SEARCH",     "SELECT",    "SFN",       "STRIP",     "SUBSTR",   "TIME",
    "TIMER",     "TRIM",       "TRUENAME",  "UNIQUE",    "UPPER",     "WILD",     "WORD",
    "WORDS",     "XMS",        "YEAR",      "len",       "NOSUCH",    "",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  crvn::fuzzing::ConfineShell();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  crvn::fuzzing::ResetShell();
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string name;
  if (data[0] < 200) {
    name = kNames[data[0] % std::size(kNames)];
  } else {
    const size_t newline = input.find('\n');
    name = input.substr(0, newline);
    input.remove_prefix(newline == std::string_view::npos ? input.size() : newline + 1);
  }
  // Expansion hands over at most 1022 characters.
  const std::string arguments(input.substr(0, 1022));
  std::string result;
  crvn::CallVariableFunction(name, arguments, result);
  if (result.size() > 1023) __builtin_trap();
  if (data[0] % 4 == 0) {
    std::string line = "echo %@" + name + "[" + arguments + "]";
    crvn::ExpandVariables(line, crvn::kExpandCommand);
  }
  return 0;
}
