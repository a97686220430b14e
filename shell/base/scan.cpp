#include "shell/base/scan.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "shell/base/settings.h"
#include "shell/base/messages.h"

namespace crvn {

namespace {

struct ScanSettings {
  bool escapes, variables, quoting, compound;
  char escape, separator, switchChar;
};

ScanSettings CurrentSettings() {
  const BaseSettings& s = Settings();
  return {!(s.expansionOff & kNoEscape), !(s.expansionOff & kNoVariables),
          !(s.expansionOff & kNoQuoting), !(s.expansionOff & kNoCompound),
          s.escapeChar, s.commandSeparator, s.switchChar};
}

bool InSet(const char* set, char c) { return set && c != '\0' && std::strchr(set, c); }

// `%=` at i stands for the escape character: rewrite it in place.
void RewritePercentEquals(std::string& text, size_t i, char escape) {
  text.replace(i, 2, 1, escape);
}

bool PercentEquals(const std::string& text, size_t i) {
  return text[i] == '%' && i + 1 < text.size() && text[i + 1] == '=';
}

// One scan for the end of a command (FindCommandEnd): the text, what ends
// and what protects a span, and the table of the characters that matter.
class CommandScanner {
 public:
  CommandScanner(std::string& text, const char* separators, std::string_view quotes)
      : text_(text), separators_(separators), quotes_(quotes), s_(CurrentSettings()) {
    // The characters that may matter, as a table of bytes (a few vector
    // stores to clear on every call, and one load to test a character);
    // runs of the others are passed at once.
    auto mark = [this](char c) { special_[static_cast<unsigned char>(c)] = 1; };
    if (separators)
      for (const char* p = separators; *p; ++p) mark(*p);
    for (char q : quotes) mark(q);
    for (char c : {'%', '|', '&', s_.escape, s_.separator}) mark(c);
    special_[0] = 0;  // NUL is an ordinary character here
    separatorAware_ = separators == nullptr || InSet(separators, s_.separator);
  }

  long Scan(size_t i) {
    while (i < text_.size()) {
      // (The text may have been rewritten in place since the last pass.)
      const char* const data = text_.data();
      for (const size_t size = text_.size();
           i < size && !special_[static_cast<unsigned char>(data[i])];)
        ++i;
      if (i >= text_.size()) break;
      const char c = text_[i];
      const bool isSeparator = InSet(separators_, c);
      const bool opens = (c == '(' || c == '[' || s_.quoting) && c != '\0' &&
                         quotes_.find(c) != std::string_view::npos && !isSeparator;
      if (opens) {
        const std::optional<long> ended = (c == '(' || c == '[') ? PassGroup(i) : PassQuote(i);
        if (ended) return *ended;
        continue;
      }
      if (s_.escapes && c == s_.escape) {
        i += 2;
        continue;
      }
      if (PercentEquals(text_, i)) {
        if (s_.variables) RewritePercentEquals(text_, i, s_.escape);
        i += 2;
        continue;
      }
      if (EndsHere(i, isSeparator)) return static_cast<long>(i);
      // %+ stands for the command separator: rewritten, it ends the command.
      if (separatorAware_ && c == '%' && i + 1 < text_.size() && text_[i + 1] == '+' &&
          s_.variables) {
        text_.replace(i, 2, 1, s_.separator);
        return static_cast<long>(i);
      }
      ++i;
    }
    return static_cast<long>(text_.size());
  }

 private:
  // Passes the group (..) or [..] that opens at i (nested ones too), moving
  // i behind it. Returns the scan's result when it ends here: an unclosed
  // parenthesis runs to the end, and a closing character that is the
  // separator sought is found. An unmatched bracket is ordinary.
  std::optional<long> PassGroup(size_t& i) {
    const char open = text_[i];
    const char close = open == '(' ? ')' : ']';
    int depth = 1;
    size_t j = i + 1;
    while (j < text_.size()) {
      if (s_.escapes && text_[j] == s_.escape) {
        j += 2;
        continue;
      }
      if (s_.variables && PercentEquals(text_, j)) {
        RewritePercentEquals(text_, j, s_.escape);
        j += 2;
        continue;
      }
      if (text_[j] == open) {
        ++depth;
      } else if (text_[j] == close && --depth == 0) {
        break;
      }
      ++j;
    }
    if (j >= text_.size()) {
      if (open == '(') return static_cast<long>(text_.size());
      ++i;
      return std::nullopt;
    }
    if (separators_ && separators_[0] == close) return static_cast<long>(j);
    i = j + 1;
    return std::nullopt;
  }

  // Passes the quoted span that opens at i, moving i behind it. A double
  // quote left open runs to the end; another quote left open is an error
  // (-1, reported).
  std::optional<long> PassQuote(size_t& i) {
    const char quote = text_[i];
    size_t j = i + 1;
    while (j < text_.size() && text_[j] != quote) {
      if (s_.escapes && text_[j] == s_.escape) {
        j += 2;
        continue;
      }
      if (PercentEquals(text_, j)) {
        if (quote == '"' && s_.variables) RewritePercentEquals(text_, j, s_.escape);
        j += 2;
        continue;
      }
      ++j;
    }
    if (j >= text_.size()) {
      if (quote == '"') return static_cast<long>(text_.size());
      ReportError(kMsgNoClosingQuote);
      return -1;
    }
    i = j + 1;
    return std::nullopt;
  }

  // The unprotected character at i ends the scan: one of the separators
  // sought (the switch character only before a blank, comma or the end),
  // or without a set, a pipe, " && ", or the command separator (not right
  // after a pipe or redirection).
  bool EndsHere(size_t i, bool isSeparator) const {
    const char c = text_[i];
    if (separators_) {
      if (!isSeparator) return false;
      if (c != s_.switchChar) return true;
      const char next = i + 1 < text_.size() ? text_[i + 1] : '\0';
      return next != ' ' && next != '\t' && next != ',' && next != '\0';
    }
    if (!s_.compound) return false;
    if (c == '|') return true;
    if (c == '&' && i > 0 && text_[i - 1] == ' ' && i + 2 < text_.size() && text_[i + 1] == '&' &&
        text_[i + 2] == ' ')
      return true;
    return c == s_.separator &&
           !(i > 0 && (text_[i - 1] == '|' || text_[i - 1] == '>' || text_[i - 1] == '<'));
  }

  std::string& text_;
  const char* const separators_;
  const std::string_view quotes_;
  const ScanSettings s_;
  bool separatorAware_ = false;
  alignas(32) uint8_t special_[256] = {};
};

}  // namespace

long FindCommandEnd(std::string& text, size_t start, const char* separators,
                    std::string_view quotes) {
  return CommandScanner(text, separators, quotes).Scan(start);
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
