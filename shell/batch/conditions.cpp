// Conditions and the commands built on them: EvaluateCondition, IF, IFF and
// the skipping of IFF branches.

#include "shell/batch/conditions.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/blocks.h"
#include "shell/batch/frames.h"
#include "shell/config/options.h"
#include "shell/files/findfile.h"
#include "shell/files/wildcard.h"
#include "shell/stores/aliases.h"
#include "shell/stores/environment.h"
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
        if (c == '"' || c == '`')
          quote = c;
        else if (c == '(')
          ++parens;
        else if (c == ')' && parens > 0)
          --parens;
        else if (c == '[')
          ++brackets;
        else if (c == ']' && brackets > 0)
          --brackets;
        else if (IsBlank(c) && parens == 0 && brackets == 0)
          break;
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
    const int d =
        static_cast<unsigned char>(AsciiUpper(a[i])) - static_cast<unsigned char>(AsciiUpper(b[i]));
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

// Where the first '=' outside double quotes is in `text`, or npos.
size_t UnquotedEquals(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == '=' && !quoted)
      return i;
  }
  return std::string_view::npos;
}

// The index behind the run of '=' that starts at `at` in `text`.
size_t PastEquals(std::string_view text, size_t at) {
  while (at < text.size() && text[at] == '=') ++at;
  return at;
}

// A comparison "a op b" read from the arguments, and the index of the
// argument behind it.
struct Comparison {
  std::string a, op, b;
  size_t next = 0;
};

// Reads the comparison that starts with argument k (`first`, followed by
// `second` when there is one): a==b, a == b, a =b, "x==y", ERRORLEVEL n,
// a op b, into `c`. False when it is incomplete.
bool ReadComparison(const ConditionArguments& args, size_t k, const std::string& first,
                    const std::optional<std::string>& second, bool top, Comparison& c) {
  c.a = first;
  c.op = "EQ";
  c.next = k + 1;
  if (const size_t equals = UnquotedEquals(c.a); equals != std::string::npos) {
    const size_t after = PastEquals(c.a, equals);
    if (after < c.a.size()) {
      c.b = c.a.substr(after);
    } else if (second) {
      c.b = *second;
      c.next = k + 2;
    } else {
      return false;
    }
    c.a.resize(equals);
    return true;
  }
  if (second && second->starts_with('=')) {
    const size_t after = PastEquals(*second, 0);
    if (after < second->size()) {
      c.b = second->substr(after);
      c.next = k + 2;
    } else if (std::optional<std::string> third = args.Get(k + 2)) {
      c.b = *third;
      c.next = k + 3;
    } else {
      return false;
    }
    return true;
  }
  if (top && c.a.size() >= 2 && c.a.front() == '"' && c.a.back() == '"' &&
      c.a.find("==") != std::string::npos) {
    // "x==y" compares x with y.
    const std::string inside = c.a.substr(1, c.a.size() - 2);
    const size_t at = inside.find("==");
    c.a = inside.substr(0, at);
    c.b = inside.substr(PastEquals(inside, at));
    return true;
  }
  if (!second) return false;
  const char lead = second->empty() ? '\0' : (*second)[0];
  if (EqualsNoCase(c.a, "ERRORLEVEL") &&
      ((lead >= '0' && lead <= '9') || lead == '+' || lead == '-')) {
    c.op = "GE";
    c.b = *second;
    c.next = k + 2;
    return true;
  }
  if (std::optional<std::string> third = args.Get(k + 2)) {
    c.op = *second;
    c.b = *third;
    c.next = k + 3;
    return true;
  }
  return false;
}

// The value of the test that starts at argument k, NOT taken off already:
// a parenthesized condition, a test word, or a comparison; k moves past it.
// Nothing when it is malformed.
std::optional<bool> EvaluateTest(const ConditionArguments& args, size_t& k,
                                 const std::string& first, bool top) {
  if (first.starts_with('(') && ContainsConnective(first)) {
    std::string inside = first.substr(1);
    if (!inside.empty() && inside.back() == ')') inside.pop_back();
    const int inner = EvaluateCondition(inside, false);
    if (inner < 0) return std::nullopt;
    k += 1;
    return inner == 1;
  }
  const std::optional<std::string> second = args.Get(k + 1);
  if (!second && top) return std::nullopt;
  static const std::string kNoArgument;
  if (const std::optional<bool> test = WordTest(first, second ? *second : kNoArgument)) {
    k += 2;
    return *test;
  }
  Comparison c;
  if (!ReadComparison(args, k, first, second, top, c)) return std::nullopt;
  const std::optional<bool> verdict =
      ApplyOperator(c.op, Compare(c.a, c.b, EqualsNoCase(c.a, "ERRORLEVEL")));
  if (verdict) k = c.next;
  return verdict;
}

enum class Connective { None, Or, And, Xor };

bool Combine(Connective pending, bool result, bool value) {
  switch (pending) {
    case Connective::Or: return result || value;
    case Connective::And: return result && value;
    case Connective::Xor: return result != value;
    case Connective::None: break;
  }
  return value;
}

}  // namespace

int EvaluateCondition(std::string& text, bool top) {
  const ConditionArguments args(text);
  size_t k = 0;
  bool result = false;
  Connective pending = Connective::None;
  while (true) {
    std::optional<std::string> first = args.Get(k);
    bool negate = false;
    if (first && EqualsNoCase(*first, "NOT")) {
      negate = true;
      first = args.Get(++k);
    }
    if (!first) return -1;
    const std::optional<bool> value = EvaluateTest(args, k, *first, top);
    if (!value) return -1;
    result = Combine(pending, result, *value != negate);

    if (k >= args.Count()) {
      if (top) return -1;
      return result ? 1 : 0;
    }
    const std::string_view word = args.Raw(k);
    if (EqualsNoCase(word, ".OR."))
      pending = Connective::Or;
    else if (EqualsNoCase(word, ".AND."))
      pending = Connective::And;
    else if (EqualsNoCase(word, ".XOR."))
      pending = Connective::Xor;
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
  const char* usage =
      iff ? "[NOT] condition THEN & ... [ELSE[IFF] & ...] ENDIFF" : "[NOT] condition ...";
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
