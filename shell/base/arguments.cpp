// The argument and switch parsers that handlers share.

#include "shell/base/arguments.h"

#include <array>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/settings.h"
#include "shell/base/state.h"

namespace crvn {

void (*gResetAttributeSelection)() = nullptr;
int (*gParseAttributeSpec)(std::string_view spec) = nullptr;

namespace {

constexpr size_t kArgumentLimit = 511;

// The separators and quotes of an argument scan with `options`.
struct ArgumentScan {
  char switchChar;
  char escape;
  char commandSeparator;
  bool commas;
  char separators[8];
  char quotes[8];
};

ArgumentScan ScanFor(uint32_t options) {
  ArgumentScan scan{};
  scan.switchChar = Settings().switchChar;
  scan.escape = Settings().escapeChar;
  scan.commandSeparator = Settings().commandSeparator;
  scan.commas = !gShell.commaSuppression;
  size_t n = 0;
  scan.separators[n++] = ' ';
  scan.separators[n++] = '\t';
  if (scan.commas) scan.separators[n++] = ',';
  scan.separators[n] = '\0';
  n = 0;
  if (!(options & kArgDoubleQuoteOnly)) scan.quotes[n++] = '`';
  scan.quotes[n++] = '"';
  if (options & kArgBrackets) scan.quotes[n++] = '[';
  if (options & kArgParensAndBrackets) {
    scan.quotes[n++] = '(';
    scan.quotes[n++] = '[';
  }
  scan.quotes[n] = '\0';
  return scan;
}

// The switch, escape and command separator characters: the settings may
// make them any character, so that no character is plain or ends an
// argument without a look at them.
bool IsSettingCharacter(char c, const ArgumentScan& scan) {
  return c == scan.switchChar || c == scan.escape || c == scan.commandSeparator;
}

// Letters, digits and signs that no argument scan stops at or treats
// specially (NUL is not plain).
bool IsPlainArgumentCharacter(char c, const ArgumentScan& scan) {
  const bool candidate = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '=' || c == '+' || c == '-' || c == '.' ||
                         c == ':' || c == '*' || c == '_';
  return candidate && !IsSettingCharacter(c, scan);
}

// True when the argument scan ends at `c`, a blank or comma, in any case.
bool EndsPlainArgument(char c, const ArgumentScan& scan) {
  return (IsBlank(c) || (scan.commas && c == ',')) && !IsSettingCharacter(c, scan);
}

// Finds the first argument of `text` at or after `position` (the scan may
// rewrite the text: `%=`). False when there is none.
bool NextArgument(std::string& text, size_t position, const ArgumentScan& scan, size_t& start,
                  size_t& end) {
  while (position < text.size() &&
         (IsBlank(text[position]) || (scan.commas && text[position] == ',')))
    ++position;
  if (position >= text.size()) return false;
  const size_t scanFrom = position;
  // Most arguments are letters, digits and a few signs (after a switch
  // character that starts them) up to a blank or the end: found without the
  // full scan, which is taken from the start at the first character that
  // might matter to it.
  size_t plain = scanFrom;
  if (text[plain] == scan.switchChar && scan.switchChar != scan.escape &&
      scan.switchChar != scan.commandSeparator)
    ++plain;
  while (plain < text.size() && IsPlainArgumentCharacter(text[plain], scan)) ++plain;
  if (plain == text.size() || EndsPlainArgument(text[plain], scan)) {
    start = position;
    end = plain;
    return true;
  }
  const long found = FindCommandEnd(text, scanFrom, scan.separators, scan.quotes);
  if (found < 0) return false;
  start = position;
  end = static_cast<size_t>(found);
  return true;
}

// Finds argument `index` of `text`.
bool FindArgument(std::string& text, int index, uint32_t options, size_t& start, size_t& end) {
  const ArgumentScan scan = ScanFor(options);
  size_t position = 0;
  for (int k = 0;; ++k) {
    if (!NextArgument(text, position, scan, start, end)) return false;
    if (k == index) return true;
    position = end;
  }
}

// Parses one switch (the argument without its switch character).
int ParseOneSwitch(std::string_view body, std::string_view letters, uint32_t& bits) {
  const bool attributes = !letters.empty() && letters[0] == '*';
  if (attributes && body.size() >= 2 && AsciiUpper(body[0]) == 'A' && body[1] == ':') {
    if (gParseAttributeSpec && gParseAttributeSpec(body.substr(2)) != 0) return 2;
    bits |= 1;
    return 0;
  }
  for (char c : body) {
    const size_t position = letters.find(AsciiUpper(c), attributes ? 1 : 0);
    if (position != std::string_view::npos && position < 32) {
      bits |= 1u << position;
    } else if (IsAsciiLetter(c)) {
      ReportError(platform::kErrorInvalidParameter, body);
      return 2;
    } else {
      break;  // a digit, a colon or a sign ends this switch
    }
  }
  return 0;
}

}  // namespace

bool IsSwitchWord(std::string_view word) {
  const char switchChar = Settings().switchChar;
  if (word.empty() || word[0] != switchChar) return false;
  return switchChar != '/' || !IsAbsolutePathArgument(word);
}

std::string GetArgument(std::string_view text, int index, uint32_t options, bool* found,
                        size_t* start) {
  std::string work(text);
  size_t first = 0, end = 0;
  const bool ok = FindArgument(work, index, options, first, end);
  if (found) *found = ok;
  if (!ok) return {};
  if (start) *start = first;
  return work.substr(first, std::min(end - first, kArgumentLimit));
}

int ParseSwitches(std::string& text, std::string_view letters, uint32_t& bits, bool stopAtFirst) {
  if (!letters.empty() && letters[0] == '*' && gResetAttributeSelection) gResetAttributeSelection();
  bits = 0;
  const ArgumentScan scan = ScanFor(0);
  // One pass over the arguments: a switch taken out leaves the next argument
  // where it began.
  size_t position = 0;
  while (true) {
    size_t start = 0, end = 0;
    if (!NextArgument(text, position, scan, start, end)) return 0;
    if (!IsSwitchWord(std::string_view(text).substr(start, end - start))) {
      if (stopAtFirst) return 0;
      position = end;
      continue;
    }
    uint32_t found = 0;
    if (ParseOneSwitch(std::string_view(text).substr(start + 1, end - start - 1), letters, found))
      return 2;
    if (!found) {
      position = end;
      continue;
    }
    bits |= found;
    if (stopAtFirst)
      while (end < text.size() && IsBlank(text[end])) ++end;
    text.erase(start, end - start);
    position = start;
  }
}

namespace {
// The arguments of the running handlers; SplitArguments keeps a stack of them
// so that a handler that runs further commands keeps its own vector.
std::vector<std::string_view> gArgumentTexts;
}  // namespace

std::string_view CurrentArgumentText() {
  return gArgumentTexts.empty() ? std::string_view() : gArgumentTexts.back();
}

int SplitArguments(std::string_view name, std::string& text, CommandHandler handler,
                   uint32_t options) {
  std::string name0(name);
  if (options & kSplitUpperName)
    for (char& c : name0) c = AsciiUpper(c);

  const BaseSettings& settings = Settings();
  const bool quoting = !(settings.expansionOff & kNoQuoting);
  const bool escapeOn = !(settings.expansionOff & kNoEscape);
  const bool escapes = (options & kSplitUnescape) && escapeOn;
  const char escape = settings.escapeChar;
  const bool commas = !gShell.commaSuppression;
  auto isDelimiter = [&](char c) { return c == ' ' || c == '\t' || (commas && c == ','); };

  // Elements are recorded as offsets while the text is compacted in place
  // (removed back-quotes, translated escapes); pointers are made at the end.
  // (Fixed arrays: a command splits its arguments on every run, and most
  // have a handful.)
  std::array<size_t, kMaxArguments> starts;
  size_t count = 0;
  size_t read = 0;
  while (read < text.size() && IsBlank(text[read])) ++read;
  size_t write = read;
  // Element 0 is the name, so at most 254 arguments.
  while (read < text.size() && count + 1 < kMaxArguments) {
    starts[count++] = write;
    char quote = '\0';
    while (read < text.size()) {
      const char c = text[read];
      if (quote == '\0' && isDelimiter(c)) break;
      if (quoting && (c == '"' || c == '`') && (quote == '\0' || quote == c)) {
        quote = quote ? '\0' : c;
        ++read;
        if (c == '`' && (options & kSplitUnescape)) continue;  // back-quotes are removed
        text[write++] = c;
        continue;
      }
      if (c == escape && escapeOn && quote != '"' && read + 1 < text.size()) {
        if (escapes) {
          text[write++] = EscapedCharacter(text[read + 1]);
        } else {
          text[write++] = c;
          text[write++] = text[read + 1];
        }
        read += 2;
        continue;
      }
      text[write++] = c;
      ++read;
    }
    // Copy the delimiters through (the text runs on to the end for handlers
    // that take it whole) unless each element is cut off.
    bool first = true;
    while (read < text.size() && isDelimiter(text[read])) {
      text[write++] = (first && (options & kSplitAtNul)) ? '\0' : text[read];
      first = false;
      ++read;
    }
  }
  // Anything past the last element stays in the text unchanged.
  while (read < text.size()) text[write++] = text[read++];
  text.resize(write);

  std::array<char*, kMaxArguments + 1> argv;
  int argc = 0;
  argv[argc++] = name0.data();
  for (size_t i = 0; i < count; ++i) argv[argc++] = text.data() + starts[i];
  argv[argc] = nullptr;

  gArgumentTexts.push_back(text);
  struct Pop {
    ~Pop() { gArgumentTexts.pop_back(); }
  } pop;
  return handler(argc, argv.data());
}

}  // namespace crvn
