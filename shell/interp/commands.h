#pragma once
// The internal command table and the dispatch from a command's text to its
// handler: the case-insensitive lookup, the argument vector, and the generic
// argument and switch parsers that handlers share.
//
// A command line reaches RunInternal from ExecuteCommand; RunInternal looks the
// first word up (LookupCommand), checks /? and batch-only rows, splits the rest
// into an argument vector (SplitArguments) and calls the row's handler, whose
// result it records in LastCommandResult and, for flag-L rows, ErrorLevel.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

// Handlers take the argument count and vector (element 0 is the command name
// as typed, the vector ends with a null element) and return 0 success, 1 usage
// shown, 2 error reported, 3 cancelled, a sentinel, or a command's own result.
using CommandHandler = int (*)(int argc, char** argv);

enum CommandFlag : uint32_t {
  kExpandVars = 0x01,    // V
  kRedirect = 0x02,      // R
  kUnescape = 0x04,      // E
  kSplitNul = 0x08,      // S
  kBlock = 0x10,         // B
  kCloseBatch = 0x20,    // C
  kBatchOnly = 0x40,     // O
  kDisabled = 0x80,      // set by SETDOS /I-name
  kSetsErrorLevel = 0x200,   // L
  kBackslashOk = 0x400,  // K
  kWholeLine = 0x800,    // W
  kUpperName = 0x1000,   // external programs only
};

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
  uint32_t flags;
};

constexpr int kCommandCount = 103;
// Elements of an argument vector, the command name included (a null follows).
constexpr int kMaxArguments = 255;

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
// Splits `text` into the vector and calls `handler`; `text` is modified in
// place when flag S is given.
int SplitArguments(std::string_view name, std::string& text, CommandHandler handler,
                   uint32_t flags);

// GetArgument options.
enum ArgumentOption : uint32_t {
  kArgSwitchNotSeparate = 0x800,  // a switch character does not start an argument
  kArgDoubleQuoteOnly = 0x1000,
  kArgBrackets = 0x2000,
  kArgParensAndBrackets = 0x4000,
};
// Argument `index` (from 0) of `text`, with its quotes, at most 511
// characters; `found` is false when there is none (or a quote error was
// reported). `start` receives where the argument starts in `text`.
std::string GetArgument(std::string_view text, int index, uint32_t options, bool* found = nullptr,
                        size_t* start = nullptr);

// Parses the switches of `text` against `letters` (bit n = n-th letter),
// removing parsed switches from the text. Returns 0, or 2 after an error.
int ParseSwitches(std::string& text, std::string_view letters, uint32_t& bits, bool stopAtFirst);
// The value after switch letter `letter`; removes the switch. True when found.
bool TakeSwitchValue(std::string& text, char letter, std::string& value, size_t limit);

// The argument text of the running handler (the text after the command name,
// as SplitArguments left it: unescaped for flag E, cut for flag S).
std::string_view CurrentArgumentText();

// The `?` command.
int ListCommands(int argc, char** argv);

// A handler for rows whose commands are not built yet: reports clearly and
// returns 2, never pretending to succeed.
int NotAvailableYet(int argc, char** argv);

}  // namespace crvn

namespace crvn {
// Hooks of the file selector for switch parsing: resetting its attribute
// selection (letter strings that begin with *) and parsing a /A: value
// (0, or 2 after an error report).
extern void (*gResetAttributeSelection)();
extern int (*gParseAttributeSpec)(std::string_view spec);
}  // namespace crvn
