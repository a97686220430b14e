#pragma once
// A command's arguments: the argument vector a handler receives, and the
// argument and switch parsers that handlers share.
//
// SplitArguments turns the text after a command's name into the vector
// (element 0 is the command name as typed, the vector ends with a null
// element) and calls the handler; while the handler runs, CurrentArgumentText
// gives the text the vector points into. The parsers read the syntax
// characters of shell/base/settings.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

// Handlers take the argument count and vector and return 0 success, 1 usage
// shown, 2 error reported, 3 cancelled, a sentinel of state.h, or a command's
// own result.
using CommandHandler = int (*)(int argc, char** argv);

// Elements of an argument vector, the command name included (a null follows).
constexpr int kMaxArguments = 255;

// How SplitArguments treats the text. The command table's flags use the same
// bits for these.
enum SplitOption : uint32_t {
  kSplitUnescape = 0x04,     // escape pairs translated, back-quotes removed
  kSplitAtNul = 0x08,        // each element cut off by a NUL after it
  kSplitUpperName = 0x1000,  // element 0 in upper case
};

// Splits `text` into the vector and calls `handler`; `text` is modified in
// place (compacted, and cut with kSplitAtNul).
int SplitArguments(std::string_view name, std::string& text, CommandHandler handler,
                   uint32_t options);

// The argument text of the running handler (the text after the command name,
// as SplitArguments left it: unescaped for kSplitUnescape, cut for
// kSplitAtNul).
std::string_view CurrentArgumentText();

// A word of a command's arguments is a switch when it begins with the switch
// character and is not a path: with '/' as the switch character a word that
// holds a second '/' or names an entry of the root directory is a path
// (IsAbsolutePathArgument), so "/s" and "/a:h" are switches and "/tmp" and
// "/home/me" are paths. A switch character inside a word is part of it
// ("x/y/z" is one word).
bool IsSwitchWord(std::string_view word);

// GetArgument options. Arguments are separated by blanks, tabs and commas
// only: a switch character inside a word is part of it.
enum ArgumentOption : uint32_t {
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
// removing parsed switches from the text; a path word (IsSwitchWord) is an
// argument. Returns 0, or 2 after an error.
int ParseSwitches(std::string& text, std::string_view letters, uint32_t& bits, bool stopAtFirst);

// Hooks of the file selector for switch parsing: resetting its attribute
// selection (letter strings that begin with *) and parsing a /A: value
// (0, or 2 after an error report).
extern void (*gResetAttributeSelection)();
extern int (*gParseAttributeSpec)(std::string_view spec);

}  // namespace crvn
