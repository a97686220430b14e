#include "shell/vars/expand.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/ascii.h"
#include "shell/base/batch_context.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/config/options.h"
#include "shell/stores/environment.h"
#include "shell/vars/aliases.h"
#include "shell/vars/functions.h"
#include "shell/vars/internal_vars.h"

namespace crvn {

int gForLoopsRunning = 0;

namespace {
uint64_t gForLetters[4] = {0, 0, 0, 0};
unsigned char FoldedLetter(char letter) { return static_cast<unsigned char>(AsciiUpper(letter)); }
}  // namespace

void NoteForVariable(char letter) {
  const unsigned char u = FoldedLetter(letter);
  gForLetters[u >> 6] |= uint64_t{1} << (u & 63);
}

bool ForVariableNoted(char letter) {
  const unsigned char u = FoldedLetter(letter);
  return (gForLetters[u >> 6] >> (u & 63)) & 1;
}

void ForgetForVariables() { gForLetters[0] = gForLetters[1] = gForLetters[2] = gForLetters[3] = 0; }

namespace {

constexpr size_t kNameLimit = 80;  // characters of a name used for the lookup
constexpr size_t kFunctionNameLimit = 10;
constexpr size_t kWorkBuffer = 1023;        // bracket text, a single value: below this
constexpr size_t kJoinedLimit = 1022;       // %n$: the joined parameters stay below this
constexpr size_t kCommandLineLimit = 2047;  // the grown line stays below these
constexpr size_t kFragmentLimit = 1023;
constexpr int kRepeatLimit = 16;  // the same % position found again in a row
constexpr int kFunctionNestingLimit = 10;

// Counts function arguments that needed expanding; a runaway chain of them
// is a "Variable loop". Reset for every command.
int gFunctionNesting = 0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameCharacter(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

// The `]` matching the `[` at `open`, skipping quoted text and inner pairs.
size_t MatchingBracket(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '`') {
      i = text.find(c, i + 1);
      if (i == std::string::npos) return i;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// Reads the name of a plain reference starting at `at` (batch parameter, #,
// ?, _? or a name run). Returns where the reference text ends; `name` is
// empty when there is no name there (a lone %).
size_t ReadName(const std::string& text, size_t at, char parameterChar, std::string& name) {
  const char c = text[at];
  const auto next = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  size_t end = at;
  if (BatchActive() && (IsDigit(c) || (c == parameterChar && c != '\0'))) {
    if (c == '0') {
      end = at + 1;
    } else {
      while (IsDigit(next(end))) ++end;
    }
    if (next(end) == parameterChar) ++end;
    name = text.substr(at, end - at);
    return end;
  }
  if (c == '#' || c == '?') {
    name.assign(1, c);
    return at + 1;
  }
  if (c == '_' && next(at + 1) == '?') {
    name = "_?";
    return at + 2;
  }
  while (IsNameCharacter(next(end))) ++end;
  name = text.substr(at, std::min(end - at, kNameLimit));
  if (end > at && next(end) == '%') ++end;
  return end;
}

// A batch parameter name: digits, or digits followed by the parameter
// character, or the parameter character alone.
bool IsParameterName(std::string_view name, char parameterChar) {
  if (name.empty()) return false;
  size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits])) ++digits;
  if (digits == name.size()) return true;
  return digits + 1 == name.size() && name.back() == parameterChar && parameterChar != '\0';
}

// The value of batch parameter `name`; nothing for a missing single one.
int BatchParameter(std::string_view name, char parameterChar, std::optional<std::string>& value) {
  const bool all = name.back() == parameterChar && !IsDigit(parameterChar);
  const std::string_view digits = all ? name.substr(0, name.size() - 1) : name;
  long index = digits.empty() ? 1 : 0;
  for (char d : digits) {
    index = index * 10 + (d - '0');
    if (index > 100000) break;  // beyond any list
  }
  index += CurrentBatch().ShiftCount();
  if (!all) {
    if (index >= 0 && index <= 100000) value = CurrentBatch().Argument(static_cast<int>(index));
    return 0;
  }
  std::string joined;
  const int count = CurrentBatch().ArgumentCount();
  for (long i = index < 0 ? 0 : index; i < count; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += CurrentBatch().Argument(static_cast<int>(i)).value_or("");
    if (joined.size() >= kJoinedLimit) return ReportError(kMsgCommandLineTooLong);
  }
  value = std::move(joined);
  return 0;
}

// Looks `name` up: batch parameters, then the environment, then the
// internal variables.
int LookUp(const std::string& name, std::optional<std::string>& value) {
  const char parameterChar = static_cast<char>(gOptions->ParameterChar);
  if (BatchActive()) {
    if (IsParameterName(name, parameterChar)) {
      if (const int rc = BatchParameter(name, parameterChar, value); rc != 0) return rc;
      if (value) return 0;
    } else if (name == "#") {
      const int count = CurrentBatch().ArgumentCount() - CurrentBatch().ShiftCount() - 1;
      value = std::to_string(count < 0 ? 0 : count);
      return 0;
    }
  }
  value = GetEnvironmentValue(name);
  if (value) return value->size() >= kWorkBuffer ? ReportError(kMsgCommandLineTooLong) : 0;
  value = QueryInternalVariable(name);
  return 0;
}

// Where the first word of `text` ends.
size_t FirstWordEnd(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  while (i < text.size() && !IsBlank(text[i])) ++i;
  return i;
}

// True when nothing in `text` needs the command scanner: no quote, no group
// at its start, no escape character, no command separator (compound or
// not), no %= or %+, and options that keep % out of those roles. In such a
// text the command ends at the end and every % outside is a reference.
bool IsPlainText(const std::string& text, const ShellOptions& options) {
  const char escape = static_cast<char>(options.EscapeChar);
  const char separator = static_cast<char>(options.CommandSep);
  const char switchChar = static_cast<char>(options.SwitchChar);
  if (escape == '%' || separator == '%' || switchChar == '%') return false;
  if (!text.empty() && text[0] == '(') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '`' || c == '|' || c == '&' || c == escape || c == separator) return false;
    if (c == '%' && i + 1 < text.size() && (text[i + 1] == '=' || text[i + 1] == '+')) return false;
  }
  return true;
}

// Finds the next reference at or after `position`: `at` gets the % that
// starts it (text.size() when there is none) and `commandEnd` the end of the
// current command (what follows is expanded when it runs). 0, or 2 when a
// quote or group is left open.
int FindNextReference(std::string& text, size_t position, bool command, const ShellOptions& options,
                      long& commandEnd, size_t& at) {
  commandEnd = static_cast<long>(text.size());
  at = text.size();
  if (IsPlainText(text, options) && !(command && position < text.size() && text[position] == '(')) {
    // A plain text (no quotes, groups, escapes, command separators, %= or
    // %+) is one command, and its next reference is its next %: the two
    // scans below would find just that, at several times the cost.
    at = std::min(text.find('%', position), text.size());
    return 0;
  }
  const std::string_view commandQuotes =
      command && !text.empty() && text[0] == '(' ? "`\"(" : "`\"";
  commandEnd = FindCommandEnd(text, 0, nullptr, commandQuotes);
  if (commandEnd < 0) return 2;

  // The next % outside back-quotes (and outside a command group here).
  size_t from = position;
  if (command && from < text.size() && text[from] == '(') {
    const long close = FindCommandEnd(text, from, ")", "`(");
    if (close < 0) return 2;
    from = static_cast<size_t>(close) + 1;
  }
  if (from < text.size()) {
    const long found = FindCommandEnd(text, from, "%", "`");
    if (found < 0) return 2;
    at = static_cast<size_t>(found);
  }
  return 0;
}

// What one reference stands for: a value already (a variable function, a
// FOR variable) or a name to look up; `end` is where its text ends.
struct Reference {
  std::optional<std::string> value;
  std::string name;
  bool noRescan = false;
  size_t end = 0;
};

// Reads %@function[arguments] or %[name] at `at` (the % removed); the
// bracket's contents are expanded first. 0, or the error result.
int ReadBracketReference(const std::string& text, size_t at, Reference& ref) {
  const bool function = text[at] == '@';
  size_t open = at;
  std::string functionName;
  if (function) {
    open = at + 1;
    while (open < text.size() && text[open] != '[' && open - at <= kFunctionNameLimit) ++open;
    if (open >= text.size() || text[open] != '[' || open == at + 1)
      return ReportError(kMsgSyntaxError, text.substr(at));
    functionName = text.substr(at + 1, open - at - 1);
  }
  const size_t close = MatchingBracket(text, open);
  if (close == std::string::npos) return ReportError(kMsgSyntaxError, text.substr(at));
  std::string inner = text.substr(open + 1, close - open - 1);
  if (inner.size() >= kWorkBuffer) return ReportError(kMsgCommandLineTooLong);
  if (inner.find('%') != std::string::npos) {
    if (++gFunctionNesting > kFunctionNestingLimit) {
      gFunctionNesting = 0;
      return ReportError(kMsgVariableLoop);
    }
    const int rc = ExpandVariables(inner, kExpandFragment);
    gFunctionNesting = 0;
    if (rc != 0) return rc;
  }
  ref.end = close + 1;
  if (!function) {
    ref.name = inner.substr(0, kNameLimit);
    return 0;
  }
  std::string result;
  const int rc = CallVariableFunction(functionName, inner, result);
  if (rc > 0) return ReportError(rc, text.substr(at));
  if (rc < 0 && rc != kNoRescan) return -rc;
  ref.noRescan = rc == kNoRescan;
  ref.value = std::move(result);
  return 0;
}

// Reads the reference at `at` (the % removed). 0, or the error result.
int ReadReference(const std::string& text, size_t at, char parameterChar, Reference& ref) {
  const char c = text[at];
  if (c == '@' || c == '[') return ReadBracketReference(text, at, ref);
  if (c != '=' && gForLoopsRunning > 0 && ForVariableNoted(c)) {
    ref.value = GetEnvironmentValue(std::string{kForVariablePrefix, c});
    if (ref.value && ref.value->size() >= kWorkBuffer) return ReportError(kMsgCommandLineTooLong);
  }
  ref.end = ref.value ? at + 1 : ReadName(text, at, parameterChar, ref.name);
  return 0;
}

}  // namespace

int ExpandVariables(std::string& text, int mode) {
  const ShellOptions& options = *gOptions;
  if (options.ExpansionOff & kNoVariables) return 0;
  const bool command = mode == kExpandCommand;
  if (command) gFunctionNesting = 0;
  const size_t lineLimit = command ? kCommandLineLimit : kFragmentLimit;
  const char parameterChar = static_cast<char>(options.ParameterChar);

  size_t position = 0;
  size_t previous = std::string::npos;
  int repeats = 0;
  while (true) {
    // Without a % there is nothing to expand or rewrite, and without a
    // back-quote no quote can be left open: the scans would find nothing
    // (most commands, and every command once its last reference is
    // expanded).
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '%' || c == '`'; }))
      return 0;
    long commandEnd = 0;
    size_t at = 0;
    if (FindNextReference(text, position, command, options, commandEnd, at) != 0) return 2;
    if (at < text.size() && at == previous) {
      if (++repeats > kRepeatLimit) return ReportError(kMsgVariableLoop, text.substr(at));
    } else {
      previous = at;
      repeats = 0;
    }
    if (at >= text.size() || at >= static_cast<size_t>(commandEnd)) return 0;

    text.erase(at, 1);
    if (at >= text.size() || at + 1 >= static_cast<size_t>(commandEnd)) return 0;
    if (text[at] == '%') {  // %% stands for one %
      position = at + 1;
      continue;
    }

    Reference ref;
    if (const int rc = ReadReference(text, at, parameterChar, ref); rc != 0) return rc;
    text.erase(at, ref.end - at);
    if (!ref.value && !ref.name.empty()) {
      if (const int rc = LookUp(ref.name, ref.value); rc != 0) return rc;
    }
    if (!ref.value) {
      position = at;
      continue;
    }
    const std::string& value = *ref.value;
    if (value.size() + text.size() >= lineLimit) return ReportError(kMsgCommandLineTooLong);
    text.insert(at, value);
    // A new first word may name an alias.
    if (command && at < FirstWordEnd(text) && ExpandAliases(text) != 0) return 2;
    position = ref.noRescan || (options.ExpansionOff & kNoNestedVariables) ? at + value.size() : at;
  }
}

}  // namespace crvn
