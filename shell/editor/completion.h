#pragma once
// File-name completion (F7 to F10, and Tab, Shift+Tab, Ctrl+Tab and F11,
// which the built-in key table maps to them).
//
// The word to complete is found by walking left from the cursor; its
// pattern is searched with the file-selection engine (FindFile), and each
// match is filtered (the FileCompletion rules, the first word's rules),
// quoted when it must be, and checked against the line's room. The word
// finding, quoting and rules are pure functions over the line's text; the
// search is CompletionMatches.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// The word a completion replaces, in characters of the line.
struct CompletionWord {
  size_t start = 0, end = 0;  // the whole word, quotes included
  // In a list context (a ';' before the cursor, as in a path list) the part
  // after the last ';' is what is completed: it starts at `partStart`.
  bool list = false;
  size_t partStart = 0;
  bool firstWord = false;  // the word is the line's command
};

// The word around `cursor`. `switchChar` is a delimiter unless it is '/',
// which on Linux is the separator inside paths.
CompletionWord FindCompletionWord(std::u32string_view line, size_t cursor, char32_t switchChar);

// The search for a word (UTF-8 text of the part completed): the pattern
// (quotes and trailing blanks gone, '\' turned into '/', '*' appended;
// "." and ".." become their full path with "/*"), and the directory part
// that the matches are named with.
struct CompletionPattern {
  std::string pattern;
  std::string directory;  // as typed, ending in '/' ("" for the current directory)
};
CompletionPattern MakeCompletionPattern(std::string_view word);

// A name holding a blank, tab, ',', '=', '+', '&', '<', '>' or '|' is given
// in double quotes; a trailing '/' (a directory's) stays outside them.
std::string QuoteCompletion(std::string_view name);

// The FileCompletion rules ("cmd: ext ext dirs; cmd2: ..."): true when the
// match (its name and attribute bits: 0x10 directory, 0x01 read-only, 0x02
// hidden, 0x04 system, 0x20 archive) may complete an argument of `command`
// (the line's first word). No rules, or none for the command, accept all.
bool CompletionRulesAccept(std::string_view rules, std::string_view command,
                           std::string_view matchName, uint32_t attributes);

// One match of a search: the name as it goes into the line before it is
// quoted (QuoteCompletion): with the pattern's directory, and a directory
// with its '/' where one is wanted.
struct CompletionMatch {
  std::string text;
  bool directory = false;
};

// What decides about each match.
struct CompletionContext {
  bool firstWord = false;    // completing the command word (F7, F8, F9)
  bool list = false;         // a list context
  bool appendToDir = false;  // AppendToDir
  std::string command;       // the line's first word ("" when none or when completing it)
  std::string rules;         // the FileCompletion rules in force
};

// Searches `pattern` and calls `take` for each match that passes, in the
// order the file system gives them, until `take` returns false.
void CompletionMatches(const CompletionPattern& pattern, const CompletionContext& context,
                       const std::function<bool(const CompletionMatch&)>& take);

}  // namespace crvn
