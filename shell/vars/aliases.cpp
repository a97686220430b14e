// Alias expansion: the command word at the start of a text replaced by its
// alias's value, with the alias's parameters filled in.

#include "shell/vars/aliases.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "shell/base/arguments.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/base/settings.h"
#include "shell/base/state.h"
#include "shell/stores/aliases.h"

namespace crvn {

namespace {

// The most a line may grow to inside the 2048-byte line buffer.
constexpr size_t kLineMaximum = kLineBufferSize - 2;
// At most 17 expansions of one command's first word.
constexpr int kAliasDepth = 16;

// Substitutes the alias parameters of `value` from the arguments in
// `arguments`; sets `highest` to the highest argument used (-1 none, a large
// number for "all").
bool SubstituteParameters(const std::string& value, const std::string& arguments, std::string& out,
                          int& highest) {
  std::vector<std::pair<size_t, size_t>> spans;  // each argument's start and end
  // The spans are offsets into `arguments`, not copies, so that a "from here to the end" parameter
  // can copy the original text with its spacing and quotes intact.
  for (int i = 0;; ++i) {
    bool found = false;
    size_t start = 0;
    const std::string argument = GetArgument(arguments, i, 0, &found, &start);
    if (!found) break;
    spans.emplace_back(start, start + argument.size());
  }
  const char parameterChar = Settings().parameterChar;
  // Larger than a parsed number can get: the digit loop below stops at 9999 at the latest.
  constexpr int kAll = 1 << 20;
  highest = -1;
  out.clear();
  char quote = '\0';
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // An open quote is closed by the same character; the other kind inside it is plain text. While
    // a quote is open, `%` is copied as it stands.
    if (c == '"' || c == '`') quote = quote == c ? '\0' : (quote ? quote : c);
    if (c != '%' || quote || i + 1 >= value.size()) {
      out += c;
      continue;
    }
    const char next = value[i + 1];
    // The argument count does not touch `highest`, so a value using just `%#` leaves the arguments
    // behind it.
    if (next == '#') {
      out += std::to_string(spans.size());
      ++i;
    } else if (next >= '0' && next <= '9') {
      size_t j = i + 1;
      int n = 0;
      // The bound keeps `n` from overflowing: `%12345` is read as parameter 1234 followed by the
      // plain text `5`.
      while (j < value.size() && value[j] >= '0' && value[j] <= '9' && n < 1000)
        n = n * 10 + (value[j++] - '0');
      const bool toEnd = j < value.size() && value[j] == parameterChar;
      if (toEnd) ++j;
      // A parameter without an argument, or `%0`, adds nothing, yet it still counts towards
      // `highest` below.
      if (n >= 1 && static_cast<size_t>(n) <= spans.size()) {
        const auto [start, end] = spans[static_cast<size_t>(n) - 1];
        out += toEnd ? arguments.substr(start) : arguments.substr(start, end - start);
      }
      highest = std::max(highest, toEnd ? kAll : n);
      i = j - 1;
    } else if (next == parameterChar) {
      if (!spans.empty()) out += arguments.substr(spans[0].first);
      highest = kAll;
      ++i;
    } else {
      // A variable reference: left for variable expansion.
      out += c;
      // The closing `%` is copied along with the name; otherwise the `%1` in `%path%1` would be
      // taken for a parameter.
      size_t j = i + 1;
      while (j < value.size() &&
             (isalnum(static_cast<unsigned char>(value[j])) || value[j] == '_' || value[j] == '$'))
        out += value[j++];
      if (j < value.size() && value[j] == '%') out += value[j++];
      i = j - 1;
    }
    if (out.size() > kLineMaximum) return false;
  }
  // Clamped so that the caller asks for an argument that exists: `%5` with two arguments gives 2.
  if (highest >= 0 && highest != kAll && static_cast<size_t>(highest) > spans.size())
    highest = static_cast<int>(spans.size());
  if (highest == kAll) highest = static_cast<int>(spans.size());
  return true;
}

}  // namespace

int ExpandAliases(std::string& text) {
  static const AliasLookup lookup = FindAlias;  // (not wrapped anew for every command)
  return ExpandAliases(text, lookup);
}

// Each round replaces the first word and looks at the result again, until that word is no alias.
// `text` is assigned once a round has succeeded, so an error in a later round leaves the result of
// the earlier ones.
int ExpandAliases(std::string& text, const AliasLookup& lookup) {
  if (ExpansionDisabled(kNoAliases)) return 0;
  for (int counter = 0;; ++counter) {
    size_t p = 0;
    // A leading `?` and its optional quoted text are stepped over and kept, so that the command
    // behind them is the word looked up.
    if (p < text.size() && text[p] == '?') {
      p = SkipBlanksAt(text, p + 1);
      if (p >= text.size()) return 0;
      if (text[p] == '"') {
        const size_t close = text.find('"', p + 1);
        p = SkipBlanksAt(text, close == std::string::npos ? text.size() : close + 1);
      }
    }
    if (p >= text.size()) return 2;
    // The star is removed and the word is not looked up. This also ends the loop for an alias
    // named after its own command: `dir` defined as `*dir /w` stops in the second round.
    if (text[p] == '*') {
      text.erase(p, 1);
      return 0;
    }
    while (p < text.size() && text[p] == '@') ++p;
    if (p >= text.size()) return 0;

    size_t nameEnd = p;
    while (nameEnd < text.size()) {
      const char c = text[nameEnd];
      if (IsBlank(c) || c == Settings().commandSeparator || c == '<' || c == '>' || c == '=' ||
          c == '+' || c == '|')
        break;
      ++nameEnd;
    }
    if (nameEnd == p) return 0;
    const std::optional<std::string> value = lookup(std::string_view(text).substr(p, nameEnd - p));
    if (!value) return 0;
    // Tested after the lookup, so a chain of 17 aliases ending in an ordinary command passes; an
    // eighteenth hit is reported as a loop.
    if (counter > kAliasDepth) return ReportError(kMsgAliasLoop);
    if (value->size() >= kLineMaximum + 1) return ReportError(kMsgCommandLineTooLong);

    // The alias gets arguments up to this end; the text from there on is carried over unchanged.
    const long commandEnd = FindCommandEnd(text, nameEnd, nullptr, "`\"");
    if (commandEnd < 0) return 2;
    const size_t end = static_cast<size_t>(commandEnd);
    const std::string arguments = text.substr(nameEnd, end - nameEnd);
    std::string expanded;
    int highest = -1;
    if (!SubstituteParameters(*value, arguments, expanded, highest))
      return ReportError(kMsgCommandLineTooLong);

    // Arguments not consumed by a parameter stay behind the value.
    size_t keepFrom = nameEnd;
    // `ll a b` with the value `dir %1`: the arguments are ` a b`, the last one used is `a`, and
    // keeping from behind it gives `dir a b`.
    if (highest > 0) {
      bool found = false;
      size_t start = 0;
      const std::string last = GetArgument(arguments, highest - 1, 0, &found, &start);
      keepFrom = found ? nameEnd + start + last.size() : end;
    } else if (highest == 0) {
      keepFrom = nameEnd;
    }
    std::string result = text.substr(0, p);
    result += expanded;
    result += std::string_view(text).substr(keepFrom);
    if (result.size() > kLineMaximum) return ReportError(kMsgCommandLineTooLong);
    text = std::move(result);
    if (ExpansionDisabled(kNoNestedAliases)) return 0;
  }
}

}  // namespace crvn
