#pragma once
// The internal command table and the dispatch from a command's text to its
// handler: the case-insensitive lookup and the row's flags.
//
// A command line reaches RunInternal from ExecuteCommand; RunInternal looks the
// first word up (LookupCommand), checks /? and batch-only rows, splits the rest
// into an argument vector (SplitArguments) and calls the row's handler, whose
// result it records in LastCommandResult and, for flag-L rows, ErrorLevel.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/base/arguments.h"

namespace crvn {

// What a row asks of line execution and the dispatch.
enum CommandFlag : uint32_t {
  kExpandVars = 0x01,            // variables are expanded in the command first
  kRedirect = 0x02,              // its redirections are applied
  kUnescape = kSplitUnescape,    // escape pairs translated, back-quotes removed
  kSplitNul = kSplitAtNul,       // each argument cut off by a NUL
  kBlock = 0x10,                 // takes a parenthesised group that may span lines
  kCloseBatch = 0x20,            // may change the running batch file: look at it again
  kBatchOnly = 0x40,             // only valid in a batch file
  kDisabled = 0x80,              // switched off by SETDOS /I-name
  kSetsErrorLevel = 0x200,       // its result becomes ErrorLevel
  kBackslashOk = 0x400,          // its name may be followed by a backslash (cd\)
  kWholeLine = 0x800,            // takes the rest of the line, separators included
  kUpperName = kSplitUpperName,  // argv[0] upper-cased (external programs only)
};

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
  uint32_t flags;
};

constexpr int kCommandCount = 103;

// The row (with its run-time flags), by index.
const CommandEntry& CommandRow(int index);
uint32_t CommandFlags(int index);
void SetCommandFlags(int index, uint32_t flags);
// Restores every row's flags to the table's.
void ResetCommandFlags();

// The row index of the command that `text` starts with, or -1.
int LookupCommand(std::string_view text, bool includeDisabled = false);
// Runs `command` when it starts with an internal command; -1 when it does not.
// `command` is modified in place (the argument vector points into it).
int RunInternal(std::string& command);

// The `?` command.
int ListCommands(int argc, char** argv);

// A handler for rows whose commands are not built yet: reports clearly and
// returns 2, never pretending to succeed.
int NotAvailableYet(int argc, char** argv);

}  // namespace crvn
