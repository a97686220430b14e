#include "shell/base/scan.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "shell/base/messages.h"
#include "shell/base/settings.h"

namespace crvn {

namespace {

struct ScanSettings {
  bool escapes, variables, quoting, compound;
  char escape, separator, switchChar;
};

ScanSettings CurrentSettings() {
  const BaseSettings& s = Settings();
  return {!(s.expansionOff & kNoEscape),
          !(s.expansionOff & kNoVariables),
          !(s.expansionOff & kNoQuoting),
          !(s.expansionOff & kNoCompound),
          s.escapeChar,
          s.commandSeparator,
          s.switchChar};
}

bool InSet(const char* set, char c) { return set && c != '\0' && std::strchr(set, c); }

// `%=` at i stands for the escape character: rewrite it in place.
void RewritePercentEquals(std::string& text, size_t i, char escape) {
  text.replace(i, 2, 1, escape);
}

bool PercentEquals(const std::string& text, size_t i) {
  return text[i] == '%' && i + 1 < text.size() && text[i + 1] == '=';
}

// Passes the group (..) or [..] that opens at i (nested ones too), moving
// i behind it. Returns the scan's result when it ends here: an unclosed
// parenthesis runs to the end, and a closing character that is the
// separator sought is found. An unmatched bracket is ordinary.
std::optional<long> PassGroup(std::string& text, size_t& i, const char* separators,
                              const ScanSettings& s) {
  const char open = text[i];
  const char close = open == '(' ? ')' : ']';
  int depth = 1;
  size_t j = i + 1;
  while (j < text.size()) {
    if (s.escapes && text[j] == s.escape) {
      j += 2;
      continue;
    }
    if (s.variables && PercentEquals(text, j)) {
      RewritePercentEquals(text, j, s.escape);
      j += 2;
      continue;
    }
    if (text[j] == open) {
      ++depth;
    } else if (text[j] == close && --depth == 0) {
      break;
    }
    ++j;
  }
  if (j >= text.size()) {
    if (open == '(') return static_cast<long>(text.size());
    ++i;
    return std::nullopt;
  }
  if (separators && separators[0] == close) return static_cast<long>(j);
  i = j + 1;
  return std::nullopt;
}

// Passes the quoted span that opens at i, moving i behind it. A double
// quote left open runs to the end; another quote left open is an error
// (-1, reported).
std::optional<long> PassQuote(std::string& text, size_t& i, const ScanSettings& s) {
  const char quote = text[i];
  size_t j = i + 1;
  while (j < text.size() && text[j] != quote) {
    if (s.escapes && text[j] == s.escape) {
      j += 2;
      continue;
    }
    if (PercentEquals(text, j)) {
      if (quote == '"' && s.variables) RewritePercentEquals(text, j, s.escape);
      j += 2;
      continue;
    }
    ++j;
  }
  if (j >= text.size()) {
    if (quote == '"') return static_cast<long>(text.size());
    ReportError(kMsgNoClosingQuote);
    return -1;
  }
  i = j + 1;
  return std::nullopt;
}

// The unprotected character at i ends the scan: one of the separators
// sought (the switch character only before a blank, comma or the end), or
// without a set, a pipe, " && ", or the command separator (not right after
// a pipe or redirection).
bool EndsHere(const std::string& text, size_t i, const char* separators, bool isSeparator,
              const ScanSettings& s) {
  const char c = text[i];
  if (separators) {
    if (!isSeparator) return false;
    if (c != s.switchChar) return true;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    return next != ' ' && next != '\t' && next != ',' && next != '\0';
  }
  if (!s.compound) return false;
  if (c == '|') return true;
  if (c == '&' && i > 0 && text[i - 1] == ' ' && i + 2 < text.size() && text[i + 1] == '&' &&
      text[i + 2] == ' ')
    return true;
  return c == s.separator &&
         !(i > 0 && (text[i - 1] == '|' || text[i - 1] == '>' || text[i - 1] == '<'));
}

}  // namespace

long FindCommandEnd(std::string& text, size_t start, const char* separators,
                    std::string_view quotes) {
  const ScanSettings s = CurrentSettings();
  const bool separatorAware = separators == nullptr || InSet(separators, s.separator);
  // The characters that may matter, as a table of bytes (a few vector
  // stores to clear on every call, and one load to test a character); runs
  // of the others are passed at once.
  alignas(32) uint8_t special[256] = {};
  auto mark = [&special](char c) { special[static_cast<unsigned char>(c)] = 1; };
  if (separators)
    for (const char* p = separators; *p; ++p) mark(*p);
  for (char q : quotes) mark(q);
  for (char c : {'%', '|', '&', s.escape, s.separator}) mark(c);
  special[0] = 0;  // NUL is an ordinary character here
  size_t i = start;
  while (i < text.size()) {
    // (The text may have been rewritten in place since the last pass.)
    const char* const data = text.data();
    for (const size_t size = text.size();
         i < size && !special[static_cast<unsigned char>(data[i])];)
      ++i;
    if (i >= text.size()) break;
    const char c = text[i];
    const bool isSeparator = InSet(separators, c);
    const bool opens = (c == '(' || c == '[' || s.quoting) && c != '\0' &&
                       quotes.find(c) != std::string_view::npos && !isSeparator;
    if (opens) {
      const std::optional<long> ended =
          (c == '(' || c == '[') ? PassGroup(text, i, separators, s) : PassQuote(text, i, s);
      if (ended) return *ended;
      continue;
    }
    if (s.escapes && c == s.escape) {
      i += 2;
      continue;
    }
    if (PercentEquals(text, i)) {
      if (s.variables) RewritePercentEquals(text, i, s.escape);
      i += 2;
      continue;
    }
    if (EndsHere(text, i, separators, isSeparator, s)) return static_cast<long>(i);
    // %+ stands for the command separator: rewritten, it ends the command.
    if (separatorAware && c == '%' && i + 1 < text.size() && text[i + 1] == '+' && s.variables) {
      text.replace(i, 2, 1, s.separator);
      return static_cast<long>(i);
    }
    ++i;
  }
  return static_cast<long>(text.size());
}

char EscapedCharacter(char c) {
  switch (c | 0x20) {
    case 'b': return '\b';
    case 'c': return ',';
    case 'e': return '\x1b';
    case 'f': return '\f';
    case 'k': return '`';
    case 'n': return '\n';
    case 'q': return '"';
    case 'r': return '\r';
    case 's': return ' ';
    case 't': return '\t';
    default: return c;
  }
}

void Unescape(std::string& text) {
  if (ExpansionDisabled(kNoEscape)) return;
  const char escape = Settings().escapeChar;
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == escape && i + 1 < text.size()) {
      text[out++] = EscapedCharacter(text[++i]);
    } else if (text[i] != escape) {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

std::string_view TrimBlanks(std::string_view text) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace crvn
