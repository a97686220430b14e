// Conditions and the commands built on them: EvaluateCondition, IF, IFF and
// the skipping of IFF branches.

#include "shell/batch/conditions.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "shell/batch/batch.h"
#include "shell/batch/blocks.h"
#include "shell/batch/frames.h"
#include "shell/config/options.h"
#include "shell/base/ascii.h"
#include "shell/base/arguments.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/files/findfile.h"
#include "shell/files/wildcard.h"
#include "shell/stores/aliases.h"
#include "shell/stores/environment.h"
#include "shell/base/country.h"
#include "shell/vars/eval.h"
#include "shell/vars/expand.h"

namespace crvn {

int FindLabel(std::string_view text, bool report);

namespace {

constexpr uint32_t kNoEscapeRemoval = 128;  // ExpansionOff: escapes stay in conditions

// The arguments of a condition: split at blanks and tabs only; quotes,
// back-quotes, parentheses and brackets keep their text in one argument.
// Each is expanded when it is fetched.
class ConditionArguments {
 public:
  explicit ConditionArguments(std::string_view text) : text_(text) {
    size_t i = 0;
    while (true) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i >= text.size()) break;
      const size_t start = i;
      char quote = 0;
      int parens = 0, brackets = 0;
      for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
          if (c == quote) quote = 0;
          continue;
        }
        if (c == '"' || c == '`') quote = c;
        else if (c == '(') ++parens;
        else if (c == ')' && parens > 0) --parens;
        else if (c == '[') ++brackets;
        else if (c == ']' && brackets > 0) --brackets;
        else if (IsBlank(c) && parens == 0 && brackets == 0) break;
      }
      spans_.push_back({start, i});
    }
  }

  size_t Count() const { return spans_.size(); }
  size_t StartOf(size_t k) const { return k < spans_.size() ? spans_[k].first : text_.size(); }
  std::string_view Raw(size_t k) const {
    return text_.substr(spans_[k].first, spans_[k].second - spans_[k].first);
  }

  // Argument k expanded, unescaped and trimmed; nothing when there is none or
  // its expansion failed.
  std::optional<std::string> Get(size_t k) const {
    if (k >= spans_.size()) return std::nullopt;
    std::string copy(Raw(k));
    if (ExpandVariables(copy, kExpandFragment) != 0) return std::nullopt;
    if (!(gOptions->ExpansionOff & kNoEscapeRemoval)) Unescape(copy);
    return std::string(TrimBlanks(copy));
  }

 private:
  std::string_view text_;
  std::vector<std::pair<size_t, size_t>> spans_;
};

char CommandSeparator() { return static_cast<char>(gOptions->CommandSep); }

// Numeric text: a digit, sign or decimal separator first, then only digits
// and separators (one decimal separator at most).
bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  const char decimal = gCountry.decimal, thousands = gCountry.thousands;
  size_t i = 0;
  int decimals = 0;
  if (text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) {
    i = 1;
  } else if (text[0] == decimal && text.size() > 1 && text[1] >= '0' && text[1] <= '9') {
    decimals = 1;
    i = 1;
  } else {
    return false;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == decimal) {
      if (++decimals > 1) return false;
    } else if (!(c >= '0' && c <= '9') && c != thousands) {
      return false;
    }
  }
  return true;
}

// The difference of a and b: negative, zero or positive.
int Compare(std::string_view a, std::string_view b, bool errorLevel) {
  if (errorLevel) {
    const long value = std::strtol(std::string(b).c_str(), nullptr, 10);
    const long difference = gShell.ErrorLevel - value;
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
  }
  if (IsNumeric(a) && IsNumeric(b)) {
    std::string expression(a);
    expression += '-';
    expression += b;
    expression += "=0.8";
    std::string result;
    if (EvaluateExpression(expression, result) == 0)
      return result.starts_with('-') ? -1 : result == "0" ? 0 : 1;
  }
  for (size_t i = 0;; ++i) {
    if (i >= a.size() || i >= b.size()) {
      return a.size() == b.size() ? 0 : (i >= a.size() ? -1 : 1);
    }
    const int d = static_cast<unsigned char>(AsciiUpper(a[i])) - static_cast<unsigned char>(AsciiUpper(b[i]));
    if (d != 0) return d;
  }
}

// The operator's verdict on the difference g; nothing for an unknown one.
std::optional<bool> ApplyOperator(std::string_view op, int g) {
  if (EqualsNoCase(op, "EQ") || op == "==") return g == 0;
  if (EqualsNoCase(op, "NE") || op == "!=") return g != 0;
  if (EqualsNoCase(op, "GT")) return g > 0;
  if (EqualsNoCase(op, "GE")) return g >= 0;
  if (EqualsNoCase(op, "LT")) return g < 0;
  if (EqualsNoCase(op, "LE")) return g <= 0;
  return std::nullopt;
}

bool ContainsConnective(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper.find(" .OR. ") != std::string::npos || upper.find(" .AND. ") != std::string::npos ||
         upper.find(" .XOR. ") != std::string::npos;
}

bool Exists(const std::string& name) {
  if (name.find_first_of("*?[") == std::string::npos) return FileExists(name) || IsDirectory(name);
  FileEntry entry;
  std::string pattern = name;
  // Any entry counts: hidden, system, read-only and directories too.
  constexpr uint32_t kAnyEntry = platform::kAttrReadOnly | platform::kAttrHidden |
                                 platform::kAttrSystem | platform::kAttrDirectory;
  return FindFile(FindMode::First, pattern, FIND_QUIET | kAnyEntry, entry) != nullptr;
}

bool IsLabel(const std::string& label) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return false;
  const BatchPosition saved = CurrentBatchPosition();
  const bool found = FindLabel(label, false) == 0;
  SetBatchPosition(saved);
  return found;
}

// A top-level window whose title the argument (quotes removed) matches as
// a wildcard pattern.
bool IsWindow(std::string pattern) {
  std::erase(pattern, '"');
  return platform::AnyWindowTitle(
      [&pattern](std::string_view title) { return MatchWildcard(pattern, title, true) == 0; });
}

// One test of a word and its argument; nothing when `word` is no test word.
std::optional<bool> WordTest(std::string_view word, const std::string& argument) {
  if (EqualsNoCase(word, "EXIST")) return Exists(argument);
  if (EqualsNoCase(word, "ISINTERNAL")) return IsInternalCommand(argument);
  if (EqualsNoCase(word, "ISALIAS")) return FindAlias(argument).has_value();
  if (EqualsNoCase(word, "ISDIR") || EqualsNoCase(word, "DIREXIST")) return IsDirectory(argument);
  if (EqualsNoCase(word, "ISLABEL")) return IsLabel(argument);
  if (EqualsNoCase(word, "DEFINED")) return GetEnvironmentValue(argument).has_value();
  if (EqualsNoCase(word, "ISWINDOW")) return IsWindow(argument);
  return std::nullopt;
}

}  // namespace

int EvaluateCondition(std::string& text, bool top) {
  const ConditionArguments args(text);
  size_t k = 0;
  bool result = false;
  enum class Connective { None, Or, And, Xor } pending = Connective::None;
  while (true) {
    std::optional<std::string> first = args.Get(k);
    bool negate = false;
    if (first && EqualsNoCase(*first, "NOT")) {
      negate = true;
      first = args.Get(++k);
    }
    if (!first) return -1;

    bool value = false;
    if (first->starts_with('(') && ContainsConnective(*first)) {
      std::string inside = first->substr(1);
      if (!inside.empty() && inside.back() == ')') inside.pop_back();
      const int inner = EvaluateCondition(inside, false);
      if (inner < 0) return -1;
      value = inner == 1;
      k += 1;
    } else {
      std::optional<std::string> second = args.Get(k + 1);
      const bool haveSecond = second.has_value();
      if (!second) {
        if (top) return -1;
        second = std::string();
      }
      if (const std::optional<bool> test = WordTest(*first, *second)) {
        value = *test;
        k += 2;
      } else {
        // A comparison: a op b.
        std::string a = *first, b, op;
        size_t next = k + 1;  // the argument after the comparison
        bool haveB = false;
        const size_t equals = [&] {
          bool quoted = false;
          for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '"') quoted = !quoted;
            else if (a[i] == '=' && !quoted) return i;
          }
          return std::string::npos;
        }();
        if (equals != std::string::npos) {
          size_t after = equals;
          while (after < a.size() && a[after] == '=') ++after;
          op = "EQ";
          if (after < a.size()) {
            b = a.substr(after);
            haveB = true;
          } else if (haveSecond) {
            b = *second;
            haveB = true;
            next = k + 2;
          }
          a.resize(equals);
        } else if (haveSecond && second->starts_with('=')) {
          op = "EQ";
          size_t after = 0;
          while (after < second->size() && (*second)[after] == '=') ++after;
          if (after < second->size()) {
            b = second->substr(after);
            haveB = true;
            next = k + 2;
          } else if (std::optional<std::string> third = args.Get(k + 2)) {
            b = *third;
            haveB = true;
            next = k + 3;
          }
        } else if (top && a.size() >= 2 && a.front() == '"' && a.back() == '"' &&
                   a.find("==") != std::string::npos) {
          // "x==y" compares x with y.
          const std::string inside = a.substr(1, a.size() - 2);
          const size_t at = inside.find("==");
          size_t after = at;
          while (after < inside.size() && inside[after] == '=') ++after;
          a = inside.substr(0, at);
          b = inside.substr(after);
          op = "EQ";
          haveB = true;
        } else if (haveSecond) {
          const char c = second->empty() ? '\0' : (*second)[0];
          if (EqualsNoCase(a, "ERRORLEVEL") && ((c >= '0' && c <= '9') || c == '+' || c == '-')) {
            op = "GE";
            b = *second;
            haveB = true;
            next = k + 2;
          } else if (std::optional<std::string> third = args.Get(k + 2)) {
            op = *second;
            b = *third;
            haveB = true;
            next = k + 3;
          }
        }
        if (!haveB) return -1;
        const std::optional<bool> verdict =
            ApplyOperator(op, Compare(a, b, EqualsNoCase(a, "ERRORLEVEL")));
        if (!verdict) return -1;
        value = *verdict;
        k = next;
      }
    }

    if (negate) value = !value;
    switch (pending) {
      case Connective::None: result = value; break;
      case Connective::Or: result = result || value; break;
      case Connective::And: result = result && value; break;
      case Connective::Xor: result = result != value; break;
    }

    if (k >= args.Count()) {
      if (top) return -1;
      return result ? 1 : 0;
    }
    const std::string_view word = args.Raw(k);
    if (EqualsNoCase(word, ".OR.")) pending = Connective::Or;
    else if (EqualsNoCase(word, ".AND.")) pending = Connective::And;
    else if (EqualsNoCase(word, ".XOR.")) pending = Connective::Xor;
    else {
      if (top) text.erase(0, args.StartOf(k));
      return result ? 1 : 0;
    }
    ++k;
  }
}

// IF and IFF.
int CmdIf(int argc, char** argv) {
  const bool iff = (argv[0][2] | 0x20) == 'f';
  const char* usage = iff ? "[NOT] condition THEN & ... [ELSE[IFF] & ...] ENDIFF"
                          : "[NOT] condition ...";
  if (argc < 3) return ShowUsage(usage);
  std::string rest(SkipBlanks(CurrentArgumentText()));
  const int condition = EvaluateCondition(rest, true);
  if (condition < 0 || TrimBlanks(rest).empty()) return ShowUsage(usage);
  bool holds = condition == 1;

  if (iff) {
    const std::string_view then = SkipBlanks(rest);
    if (then.size() >= 4 && EqualsNoCase(then.substr(0, 4), "THEN") &&
        (then.size() == 4 || IsBlank(then[4]) || then[4] == CommandSeparator())) {
      if (gBlocks.iffDepth < 15) ++gBlocks.iffDepth;
      if (!holds) ++gBlocks.iffSkip;
      // What follows runs next, IffSkipTest deciding: text after THEN on
      // the same command goes before the rest of the line.
      const std::string_view after = TrimBlanks(then.substr(4));
      if (after.empty()) return 0;
      std::string next(after);
      next += CommandSeparator();
      next += CurrentLineRest();
      SetRerunText(std::move(next));
      return RerunLine;
    }
  }

  // "(group) ELSE command".
  rest = std::string(SkipBlanks(rest));
  if (!rest.empty() && rest[0] == '(') {
    int depth = 0;
    char quote = 0;
    size_t close = std::string::npos;
    for (size_t i = 0; i < rest.size() && close == std::string::npos; ++i) {
      const char c = rest[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '`') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        close = i;
      }
    }
    if (close != std::string::npos) {
      const size_t word = SkipBlanksAt(rest, close + 1);
      if (rest.size() - word >= 4 && EqualsNoCase(std::string_view(rest).substr(word, 4), "ELSE") &&
          (rest.size() == word + 4 || IsBlank(rest[word + 4]))) {
        if (holds) {
          rest.resize(close + 1);
        } else {
          rest = rest.substr(std::min(rest.size(), word + 5));
          holds = true;
        }
      }
    }
  }
  if (holds) return ExecuteLine(rest, kLineFromBatch);
  return iff ? 0 : 2;
}

int IffSkipTest(std::string& command) {
  if (gBlocks.iffDepth == 0 || gBlocks.doSkipNesting != 0 || gBlocks.doLeave != 0) return 0;
  // The command's first word, cut at the characters that end a command name.
  size_t end = 0;
  while (end < command.size() && end < 9) {
    const char c = command[end];
    if (IsBlank(c) || c == CommandSeparator() || c == static_cast<char>(gOptions->SwitchChar) ||
        std::string_view(".\"`\\+=:<>|%").find(c) != std::string_view::npos)
      break;
    ++end;
  }
  const std::string_view word = std::string_view(command).substr(0, end);
  if (EqualsNoCase(word, "ENDIFF")) {
    if (gBlocks.iffSkipNesting == 0) {
      --gBlocks.iffDepth;
      gBlocks.iffSkip = 0;
    } else {
      --gBlocks.iffSkipNesting;
    }
    return 1;
  }
  if (EqualsNoCase(word, "IFF")) {
    if (gBlocks.iffSkip != 0 && gBlocks.iffSkipNesting < 15) ++gBlocks.iffSkipNesting;
    return gBlocks.iffSkip | gBlocks.iffSkipNesting;
  }
  if (gBlocks.iffSkipNesting != 0) return gBlocks.iffSkipNesting;
  const bool elseIff = EqualsNoCase(word, "ELSEIFF");
  if (elseIff || EqualsNoCase(word, "ELSE")) {
    if (gBlocks.iffSkip >= 1 && gBlocks.iffSkip <= 0x7F) {
      gBlocks.iffSkip = 0;
      command.erase(0, 4);
      if (elseIff) {
        --gBlocks.iffDepth;
      } else {
        const size_t text = SkipBlanksAt(command, 0);
        if (text < command.size() && command[text] != CommandSeparator())
          command.insert(0, 1, CommandSeparator());
      }
      return 0;
    }
    gBlocks.iffSkip = 0x80;
    return 1;
  }
  return gBlocks.iffSkip | gBlocks.iffSkipNesting;
}

}  // namespace crvn
