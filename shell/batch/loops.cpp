// Loops and branches: DO ... ENDDO with LEAVE and ITERATE, FOR, and SWITCH
// with CASE and DEFAULT.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/blocks.h"
#include "shell/batch/conditions.h"
#include "shell/batch/frames.h"
#include "shell/config/options.h"
#include "shell/files/findfile.h"
#include "shell/files/navigation.h"
#include "shell/files/ranges.h"
#include "shell/stores/stores.h"
#include "shell/stores/varlist.h"
#include "shell/vars/expand.h"

namespace crvn {

namespace {

constexpr const char* kDoUsage = "[repetitor] [WHILE][UNTIL] ...] ... ENDDO";
constexpr const char* kForUsage = "[/A[:-rhsda] /DFHLR] %var IN (set) DO ... [args]";
constexpr size_t kListLineLimit = 1024;

// The first word of a command, as the skipping tests compare it.
std::string_view FirstWord(std::string_view command) {
  size_t end = 0;
  while (end < command.size() && !IsBlank(command[end]) &&
         command[end] != static_cast<char>(gOptions->CommandSep))
    ++end;
  return command.substr(0, end);
}

int SetVariable(const std::string& name, std::string_view value) {
  if (name.size() == 2 && name[0] == kForVariablePrefix) NoteForVariable(name[1]);
  // One buffer for every pass: a loop sets its variable on each.
  static std::string entry;
  entry.assign(name);
  entry += '=';
  entry += value;
  return SetVar(entry, Environment());
}

// Lines of a list file (@name): a file, standard input (CON) or the
// clipboard's text.
class ListFile {
 public:
  ListFile() = default;
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;
  ~ListFile() { Close(); }

  // 0, or the reported error's result.
  int Open(const std::string& name) {
    Close();
    if (IsConsoleName(name)) {
      fd_ = kStdIn;
      own_ = false;
      return 0;
    }
    const std::optional<std::string> full = FullPath(name, false);
    if (!full) return 2;
    fd_ = platform::OpenForReading(*full);
    own_ = true;
    if (fd_ < 0) return ReportError(platform::Os2ErrorFromErrno(errno), *full);
    return 0;
  }
  bool IsOpen() const { return fd_ >= 0; }
  // The next line; false at the end (the file is closed then).
  bool Next(std::string& line) {
    if (fd_ < 0) return false;
    if (ReadLine(fd_, line, kListLineLimit, LineEnds::TextFile) == 0) {
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    if (fd_ >= 0 && own_) platform::CloseHandle(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool own_ = false;
};

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

// ---- DO

int DoSkipTest(const std::string& command) {
  if (gBlocks.doDepth == 0) return 0;
  const std::string_view word = FirstWord(command);
  if (EqualsNoCase(word, "ENDDO")) {
    if (gBlocks.doSkipNesting == 0) return AbandonLine;
    --gBlocks.doSkipNesting;
    return 1;
  }
  const bool skipping = gBlocks.doSkipNesting != 0 || gBlocks.doLeave != 0;
  if (EqualsNoCase(word, "DO")) {
    if (!skipping) return 0;
    if (gBlocks.doSkipNesting < 15) ++gBlocks.doSkipNesting;
    return 1;
  }
  if (skipping) return 1;
  if (EqualsNoCase(word, "LEAVE")) {
    if (gBlocks.doLeave < 15) ++gBlocks.doLeave;
    return 1;
  }
  if (EqualsNoCase(word, "ITERATE")) return AbandonLine;
  return 0;
}

namespace {

enum class Repetitor { Forever, Count, Range, While, Until, InFiles, InList };

struct DoLoop {
  Repetitor kind = Repetitor::Forever;
  long count = 0;
  std::string variable;
  long current = 0, end = 0, step = 1;
  std::string condition;
  std::string set;
  FileEntry search;
  bool searching = false;
  // A file set's /A: (the attribute bytes as it set them) and ranges.
  bool attributes = false;
  uint8_t required = 0, excluded = 0;
  FileRanges ranges;
  ListFile list;
};

// The DO condition: 1, 0, or a negative usage result.
int DoCondition(const std::string& text) {
  if (gBlocks.doSkipNesting != 0) return 0;
  std::string copy = text;
  const int value = EvaluateCondition(copy, false);
  if (value < 0) return -ShowUsage(kDoUsage);
  return value;
}

// Takes the range switches and /A: out of a DO's file set. 0, or non-zero
// for a faulty switch.
int TakeSetSwitches(DoLoop& loop) {
  if (ParseRanges(loop.set, loop.ranges, false) != 0) return 2;
  for (int index = 0;;) {
    bool found = false;
    size_t start = 0;
    const std::string word = GetArgument(loop.set, index, 0, &found, &start);
    if (!found) break;
    if (word.size() < 2 || !IsSwitchWord(word) || (word[1] | 0x20) != 'a') {
      ++index;
      continue;
    }
    const std::string_view spec = std::string_view(word).substr(2);
    if (ParseAttributeSwitch(spec) != spec.size()) return 2;
    loop.attributes = true;
    loop.required = gRequiredAttributes;
    loop.excluded = gExcludedAttributes;
    size_t end = start + word.size();
    while (end < loop.set.size() && IsBlank(loop.set[end])) ++end;
    loop.set.erase(start, end - start);
  }
  loop.set = std::string(TrimBlanks(loop.set));
  return 0;
}

// Parses the repetitor; 0, or the usage result.
int ParseRepetitor(std::string tail, DoLoop& loop) {
  tail = std::string(TrimBlanks(tail));
  if (tail.empty()) return 0;
  const std::string_view first = FirstWord(tail);
  if (EqualsNoCase(first, "WHILE") || EqualsNoCase(first, "UNTIL")) {
    loop.kind = EqualsNoCase(first, "WHILE") ? Repetitor::While : Repetitor::Until;
    loop.condition = std::string(TrimBlanks(std::string_view(tail).substr(first.size())));
    return loop.condition.empty() ? ShowUsage(kDoUsage) : 0;
  }
  if (ExpandVariables(tail, kExpandFragment) != 0) return 2;
  tail = std::string(TrimBlanks(tail));
  if (EqualsNoCase(tail, "FOREVER")) return 0;
  if (!tail.empty() && ((tail[0] >= '0' && tail[0] <= '9') || tail[0] == '+' || tail[0] == '-')) {
    char* end = nullptr;
    loop.count = std::strtol(tail.c_str(), &end, 10);
    if (loop.count < 0 || !TrimBlanks(end).empty()) return ShowUsage(kDoUsage);
    loop.kind = Repetitor::Count;
    return 0;
  }
  // "var IN set" or "var = start TO end [BY step]".
  const std::string words = tail;
  bool found = false;
  const std::string second = GetArgument(words, 1, 0, &found);
  if (found && EqualsNoCase(second, "IN")) {
    loop.variable = std::string(FirstWord(words).substr(0, 79));
    size_t setStart = 0;
    GetArgument(words, 2, 0, &found, &setStart);
    if (!found) return ShowUsage(kDoUsage);
    loop.set = std::string(TrimBlanks(std::string_view(words).substr(setStart)));
    if (loop.set.empty()) return ShowUsage(kDoUsage);
    loop.kind = loop.set[0] == '@' ? Repetitor::InList : Repetitor::InFiles;
    if (loop.kind == Repetitor::InFiles && TakeSetSwitches(loop) != 0) return ShowUsage(kDoUsage);
    return loop.set.empty() ? ShowUsage(kDoUsage) : 0;
  }
  char name[80] = {};
  long start = 0, end = 0;
  int consumed = 0;
  if (std::sscanf(tail.c_str(), "%79[^ \t=,] = %ld %*[TtOo] %ld %n", name, &start, &end,
                  &consumed) < 3 ||
      consumed == 0)
    return ShowUsage(kDoUsage);
  std::string_view rest = TrimBlanks(std::string_view(tail).substr(static_cast<size_t>(consumed)));
  long step = 1;
  if (!rest.empty()) {
    if (rest.size() < 3 || !EqualsNoCase(rest.substr(0, 2), "BY") || !IsBlank(rest[2]))
      return ShowUsage(kDoUsage);
    const std::string number(TrimBlanks(rest.substr(2)));
    char* stop = nullptr;
    step = std::strtol(number.c_str(), &stop, 10);
    if (stop == number.c_str() || !TrimBlanks(stop).empty()) return ShowUsage(kDoUsage);
  }
  loop.kind = Repetitor::Range;
  loop.variable = name;
  loop.current = start;
  loop.end = end;
  loop.step = step;
  return 0;
}

// Prepares one pass: sets the variable, or DO leave when the loop is over.
// A negative result ends the loop at once with its negation.
int PreparePass(DoLoop& loop) {
  switch (loop.kind) {
    case Repetitor::InList: {
      if (!loop.list.IsOpen()) {
        if (loop.searching) {  // the list ended
          ++gBlocks.doLeave;
          return 0;
        }
        loop.searching = true;
        if (loop.list.Open(loop.set.substr(1)) != 0) {
          ++gBlocks.doLeave;
          return 0;
        }
      }
      std::string line;
      if (!loop.list.Next(line)) {
        ++gBlocks.doLeave;
        return 0;
      }
      SetVariable(loop.variable, line);
      return 0;
    }
    case Repetitor::InFiles: {
      std::string pattern = loop.set;
      uint32_t flags = FIND_NO_DOTS | FIND_OWN_HANDLE | FIND_RANGES | 0x10;
      if (loop.attributes) {
        // The body may have changed the shell-wide attribute bytes.
        gRequiredAttributes = loop.required;
        gExcludedAttributes = loop.excluded;
        flags |= FIND_ATTR_FILTER | 0x07;
      }
      if (!loop.searching) loop.search.ranges = loop.ranges;
      // The value is the name with the set's path part, as typed.
      std::string path;
      const std::string* found = FindFile(loop.searching ? FindMode::Next : FindMode::First,
                                          pattern, flags, loop.search, &path);
      loop.searching = true;
      if (!found) {
        ++gBlocks.doLeave;
        return 0;
      }
      SetVariable(loop.variable, *found);
      return 0;
    }
    case Repetitor::Count:
      if (loop.count == 0)
        ++gBlocks.doLeave;
      else
        --loop.count;
      return 0;
    case Repetitor::Range:
      SetVariable(loop.variable, std::to_string(loop.current));
      if ((loop.step >= 0 && loop.current > loop.end) || (loop.step < 0 && loop.current < loop.end))
        ++gBlocks.doLeave;
      loop.current += loop.step;
      return 0;
    case Repetitor::While: {
      const int value = DoCondition(loop.condition);
      if (value < 0) return value;
      if (value == 0) ++gBlocks.doLeave;
      return 0;
    }
    case Repetitor::Until:
    case Repetitor::Forever: return 0;
  }
  return 0;
}

}  // namespace

int CmdDo(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  DoLoop loop;
  if (const int usage = ParseRepetitor(std::string(CurrentArgumentText()), loop); usage != 0)
    return usage;

  const BatchPosition bodyStart = CurrentBatchPosition();
  const uint32_t savedState = SaveBlockState();
  if (gBlocks.doDepth < 15) ++gBlocks.doDepth;
  const uint32_t bodyState = SaveBlockState();
  int result = 0;
  try {
    while (true) {
      // A body may run no command at all (DO FOREVER at the end of a file):
      // the pass itself takes Ctrl+C.
      PumpMessages(false);
      if (gShell.BreakState & kBreakCtrlC) {
        result = kResultCancelled;
        break;
      }
      if (gBatchLineBudget == 0) break;
      if (gBatchLineBudget > 0) --gBatchLineBudget;
      if (gBlocks.doDepth == 0) break;  // a GOTO cleared the state
      if (gBlocks.doLeave != 0) {
        --gBlocks.doLeave;
        break;
      }
      frame = CurrentBatchFrame();
      if (!frame || frame->closed) break;
      const BatchPosition now = CurrentBatchPosition();
      if (now.offset < bodyStart.offset) break;  // a GOTO left the loop
      SetBatchPosition(bodyStart);
      RestoreBlockState(bodyState);

      const int prepared = PreparePass(loop);
      if (prepared < 0) {
        result = -prepared;
        break;
      }
      result = RunBatchLines();
      frame = CurrentBatchFrame();
      if (result == kResultCancelled || gShell.BreakState || !frame || frame->closed) {
        if (frame) frame->closed = true;
        if (gShell.BreakState) result = kResultCancelled;
        break;
      }
      if (gBlocks.doDepth == 0) break;
      if (loop.kind == Repetitor::Until && gBlocks.doLeave == 0) {
        const int value = DoCondition(loop.condition);
        if (value < 0) {
          result = -value;
          break;
        }
        if (value == 1) {
          // Skip once more through the body to its ENDDO.
          ++gBlocks.doLeave;
          SetBatchPosition(bodyStart);
          RunBatchLines();
          --gBlocks.doLeave;
          break;
        }
      }
    }
  } catch (const BreakUnwinding&) {
    result = kResultCancelled;
  }
  if (gBlocks.doDepth != 0) RestoreBlockState(savedState);
  return result;
}

// ---- FOR

namespace {

enum ForSwitch : uint32_t {
  kForAttributes = 1,
  kForDirs = 2,
  kForFile = 4,
  kForHidden = 8,
  kForNumbers = 16,
  kForRecurse = 32,
  kForPrefix = 64,
};

struct ForOptions {
  char eol = '\0';
  long skip = 0;
  std::string delimiters = " \t,";
  std::string tokens = "1";
};

// The variable names a FOR sets: one character gets the prefix byte.
std::string ForVariableName(std::string_view name) {
  if (name.size() == 1) return std::string{kForVariablePrefix, name[0]};
  return std::string(name);
}

// Token a to b (1-based; negative from the end) of `line`.
std::string Tokens(std::string_view line, std::string_view delimiters, long a, long b) {
  std::vector<std::pair<size_t, size_t>> spans;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && delimiters.find(line[i]) != std::string_view::npos) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && delimiters.find(line[i]) == std::string_view::npos) ++i;
    spans.push_back({start, i});
  }
  const long n = static_cast<long>(spans.size());
  if (a < 0) a = n + 1 + a;
  if (b < 0) b = n + 1 + b;
  if (a < 1 || a > n || b < a) return {};
  if (b > n) b = n;
  return std::string(line.substr(spans[a - 1].first, spans[b - 1].second - spans[a - 1].first));
}

// Sets the /F variables from one line. 0, or the usage result.
int SetTokenVariables(std::string_view line, const ForOptions& options, const std::string& variable,
                      int& highest) {
  if (options.eol != '\0') line = line.substr(0, std::min(line.size(), line.find(options.eol)));
  for (int k = 0;; ++k) {
    bool found = false;
    const std::string spec = GetArgument(options.tokens, k, 0, &found);
    if (!found) break;
    long a = 0, b = 0;
    char dash = 0;
    const int got = std::sscanf(spec.c_str(), "%ld%c%ld", &a, &dash, &b);
    if (got == 1)
      b = a;
    else if (got != 3 || dash != '-' || a > b)
      return ShowUsage(kForUsage);
    if (k > 0 && variable.size() != 1) return ShowUsage(kForUsage);
    const std::string name =
        k == 0 ? ForVariableName(variable)
               : ForVariableName(std::string(1, static_cast<char>(variable[0] + k)));
    SetVariable(name, Tokens(line, options.delimiters, a, b));
    highest = std::max(highest, k);
  }
  return 0;
}

// Parses the option string of /F.
void ParseForOptions(std::string_view text, ForOptions& options) {
  for (size_t i = 0; i < text.size();) {
    auto keyword = [&](std::string_view word) {
      if (text.size() - i >= word.size() && EqualsNoCase(text.substr(i, word.size()), word)) {
        i += word.size();
        return true;
      }
      return false;
    };
    if (keyword("eol=")) {
      if (i < text.size()) options.eol = text[i++];
    } else if (keyword("skip=")) {
      options.skip = std::strtol(std::string(text.substr(i)).c_str(), nullptr, 10);
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    } else if (keyword("delims=")) {
      // The delimiters run to the end of the option string.
      options.delimiters = std::string(text.substr(i, 31));
      i = text.size();
    } else if (keyword("tokens=")) {
      const size_t start = i;
      while (i < text.size() && !IsBlank(text[i])) ++i;
      options.tokens = std::string(text.substr(start, std::min<size_t>(i - start, 63)));
    } else {
      ++i;
    }
  }
}

// Where the leading switches are: [start, end) of each, /F's option string
// passed over.
std::vector<std::pair<size_t, size_t>> LeadingSwitches(std::string_view tail) {
  std::vector<std::pair<size_t, size_t>> words;
  auto skipBlanks = [&tail](size_t i) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    return i;
  };
  size_t i = skipBlanks(0);
  while (i + 1 < tail.size() && tail[i] == '/') {
    size_t end = i + 1;
    if (tail[end] == '[') {  // a range switch may hold blanks
      const size_t close = tail.find(']', end);
      end = close == std::string_view::npos ? tail.size() : close + 1;
    }
    while (end < tail.size() && !IsBlank(tail[end])) ++end;
    if (!IsSwitchWord(tail.substr(i, end - i))) break;  // a path (FOR /R's directory)
    words.emplace_back(i, end);
    i = skipBlanks(end);
    if (end - words.back().first == 2 && (tail[end - 1] | 0x20) == 'f' && i < tail.size() &&
        tail[i] == '"') {
      const size_t close = tail.find('"', i + 1);
      i = skipBlanks(close == std::string_view::npos ? tail.size() : close + 1);
    }
  }
  return words;
}

// Takes the range switches out of FOR's leading switches (they may come
// anywhere among them) and reads them into `ranges`; `selection` gets every
// switch that selects files (/[...], /A..., /H), each followed by a blank,
// which FOR /R hands on to the FOR it runs in each directory. 0, or 2 after
// an error was reported.
int TakeSelectionSwitches(std::string& tail, FileRanges& ranges, std::string& selection) {
  std::string rangeText;
  const auto words = LeadingSwitches(tail);
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    const std::string text = tail.substr(word->first, word->second - word->first);
    const bool range = text[1] == '[';
    const char letter = static_cast<char>(text[1] | 0x20);
    if (range || letter == 'a' || letter == 'h') selection.insert(0, text + ' ');
    if (!range) continue;
    rangeText.insert(0, text + ' ');
    tail.erase(word->first, word->second - word->first);
  }
  return ParseRanges(rangeText, ranges, true);
}

// The switches of a FOR and what they carry.
struct ForSwitches {
  uint32_t set = 0;  // ForSwitch bits
  ForOptions options;
  // Range switches (/[d...], /[s...], /[t...], /[!...]) among the leading
  // ones; the switches that select files are kept for /R.
  FileRanges ranges;
  std::string selection;
  uint8_t required = 0, excluded = 0;  // /A's attributes
};

// Reads FOR's leading switches off `tail`. 0, or the usage result or 2.
int TakeForSwitches(std::string& tail, ForSwitches& switches) {
  if (TakeSelectionSwitches(tail, switches.ranges, switches.selection) != 0) return 2;
  tail = std::string(SkipBlanks(tail));
  while (!tail.empty() && tail[0] == '/') {
    size_t end = 0;
    while (end < tail.size() && !IsBlank(tail[end])) ++end;
    const std::string word = tail.substr(0, end);
    if (!IsSwitchWord(word)) break;  // a path (FOR /R's directory)
    if (word.size() < 2) return ShowUsage(kForUsage);
    switch (word[1] | 0x20) {
      case 'a': switches.set |= kForAttributes; break;
      case 'd': switches.set |= kForDirs; break;
      case 'f': switches.set |= kForFile; break;
      case 'h': switches.set |= kForHidden; break;
      case 'l': switches.set |= kForNumbers; break;
      case 'r': switches.set |= kForRecurse; break;
      case 'z': switches.set |= kForPrefix; break;
      default: return ShowUsage(kForUsage);
    }
    if ((word[1] | 0x20) == 'a') {
      // /A[:][-]rhsda: the attributes the files must have and must not have.
      const std::string_view spec = std::string_view(word).substr(2);
      if (ParseAttributeSwitch(spec) != spec.size()) return ShowUsage(kForUsage);
      switches.required = gRequiredAttributes;
      switches.excluded = gExcludedAttributes;
    } else if (word.size() != 2) {
      return ShowUsage(kForUsage);
    }
    tail.erase(0, SkipBlanksAt(tail, end));
    if ((switches.set & kForFile) && !tail.empty() && tail[0] == '"') {
      const size_t close = tail.find('"', 1);
      const std::string text =
          tail.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      ParseForOptions(text, switches.options);
      tail.erase(0, close == std::string::npos ? tail.size() : SkipBlanksAt(tail, close + 1));
    }
  }
  return 0;
}

// FOR /R [dir]: the FOR runs in the directory (the current one without a
// name) and in each one below it, through GLOBAL; the first word is the
// directory unless it is the variable (a variable may name the directory
// when the variable follows it).
int RunForRecursive(std::string& tail, const std::string& selection) {
  bool found = false, hasSecond = false;
  size_t secondStart = 0;
  std::string directory = GetArgument(tail, 0, 0, &found);
  const std::string second = GetArgument(tail, 1, 0, &hasSecond, &secondStart);
  if (!found || (!directory.empty() && directory[0] == '%' && (second.empty() || second[0] != '%')))
    directory.clear();
  DirectoryRestorer restorer;
  if (restorer.saved().empty()) return 2;
  if (!directory.empty()) {
    tail.erase(0, hasSecond ? secondStart : tail.size());
    if (directory[0] == '%' && ExpandVariables(directory, kExpandFragment) != 0) return 2;
    StripQuotes(directory);
    ForwardSlashes(directory);
    // Never through the index: the loop's commands must not run in a
    // directory that only resembles the one named.
    if (const int error = ChangeDirectory(directory, kChangeDrive | kChangeNoIndex)) return error;
  }
  return ExecuteLine("global /iq for " + selection + "/z " + tail, 0);
}

// How many variables a pass sets: one, or under /F one for each token spec
// (the declared letter and the letters after it).
int LoopVariableCount(const ForSwitches& switches) {
  if (!(switches.set & kForFile)) return 1;
  int count = 0;
  for (bool found = true;; ++count) {
    GetArgument(switches.options.tokens, count, 0, &found);
    if (!found) break;
  }
  return std::max(count, 1);
}

// A batch file writes FOR variables with doubled percent signs: %%c becomes
// %c for each of the `count` letters from the one-character variable's (any
// case).
void CollapseDoubledPercents(std::string& command, char variable, int count) {
  const int first = variable | 0x20;
  for (size_t i = 0; i + 2 < command.size(); ++i) {
    const int letter = command[i + 2] | 0x20;
    if (command[i] == '%' && command[i + 1] == '%' && letter >= first && letter < first + count)
      command.erase(i, 1);
  }
}

// "%var IN (set) [DO] command": the variable's name (without its percent
// signs), the set and the command (its doubled percent signs collapsed for
// the loop's variables). 0, or the usage result.
int ParseForClause(const std::string& tail, const ForSwitches& switches, std::string& variable,
                   std::string& set, std::string& command) {
  bool found = false;
  variable = GetArgument(tail, 0, 0, &found);
  size_t inStart = 0;
  const std::string in = GetArgument(tail, 1, 0, &found, &inStart);
  if (!found || !EqualsNoCase(in, "IN")) return ShowUsage(kForUsage);
  while (!variable.empty() && variable[0] == '%') variable.erase(0, 1);
  if (variable.empty()) return ShowUsage(kForUsage);
  const size_t open = SkipBlanksAt(tail, inStart + 2);
  if (open >= tail.size() || tail[open] != '(') return ShowUsage(kForUsage);
  const size_t close = tail.find(')', open);
  if (close == std::string::npos) return ShowUsage(kForUsage);
  set = tail.substr(open + 1, close - open - 1);
  command = std::string(TrimBlanks(std::string_view(tail).substr(close + 1)));
  if (FirstWord(command).size() == 2 && EqualsNoCase(FirstWord(command), "DO"))
    command = std::string(TrimBlanks(std::string_view(command).substr(2)));
  if (command.empty()) return ShowUsage(kForUsage);
  if (variable.size() == 1)
    CollapseDoubledPercents(command, variable[0], LoopVariableCount(switches));
  return 0;
}

// FOR /L's set: start, step and end, separated by commas, blanks or tabs
// (what follows the third number is ignored). False when three numbers
// cannot be read (also a number out of range).
bool ReadLoopNumbers(const std::string& set, long (&numbers)[3]) {
  const char* p = set.c_str();
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  for (long& number : numbers) {
    // Each number after the first follows a separator.
    if (&number != &numbers[0] && !separator(*p)) return false;
    while (separator(*p)) ++p;
    if (!((*p >= '0' && *p <= '9') || ((*p == '+' || *p == '-') && p[1] >= '0' && p[1] <= '9')))
      return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtol(p, &end, 10);
    if (errno == ERANGE) return false;
    p = end;
  }
  return true;
}

// One FOR loop: its variable, command and switches, and its passes. Every
// pass sets the variable (or /F's token variables) and runs the command.
class ForLoop {
 public:
  ForLoop(const ForSwitches& switches, std::string variable, std::string command)
      : switches_(switches),
        variable_(std::move(variable)),
        name_(ForVariableName(variable_)),
        command_(std::move(command)) {
    ++gForLoopsRunning;
  }
  // The loop variables go when FOR ends, also after a break.
  ~ForLoop() {
    DeleteVar(name_, Environment());
    for (int k = 1; k <= highest_ && variable_.size() == 1; ++k)
      DeleteVar(ForVariableName(std::string(1, static_cast<char>(variable_[0] + k))),
                Environment());
    if (--gForLoopsRunning == 0) ForgetForVariables();
  }
  ForLoop(const ForLoop&) = delete;
  ForLoop& operator=(const ForLoop&) = delete;

  // FOR /L (start, step, end).
  int RunNumbers(const std::string& set);
  // The set's elements: names, wildcards, list files (@file, /F's files)
  // and /F's quoted lines.
  int RunElements(const std::string& set);

 private:
  // The command for one value. 0, or /F's usage result.
  int Pass(std::string_view value);
  // The loop ends: STOP-like result, Ctrl+C, or the batch file was closed.
  bool Finished();
  // The passes of a wildcard element (false when the loop ends).
  std::optional<int> RunWildcard(std::string pattern);
  // The passes of a list file's lines.
  std::optional<int> RunListFile(const std::string& listName);
  // The file an element names whose lines are the values, or "".
  std::string ListFileOf(const std::string& element, bool quoted) const;

  const ForSwitches& switches_;
  const std::string variable_;
  const std::string name_;
  const std::string command_;
  int highest_ = 0;  // the highest /F token variable set (from 0)
  int result_ = 0;
};

int ForLoop::Pass(std::string_view value) {
  if (switches_.set & kForFile) {
    if (const int usage = SetTokenVariables(value, switches_.options, variable_, highest_);
        usage != 0)
      return usage;
  } else {
    SetVariable(name_, value);
  }
  result_ = ExecuteLine(command_, kLineFromBatch);
  return 0;
}

bool ForLoop::Finished() {
  if (result_ == StopLine) return true;
  if (gShell.BreakState & kBreakCtrlC) {
    result_ = kResultCancelled;
    return true;
  }
  const BatchFrame* frame = CurrentBatchFrame();
  return frame && frame->closed;
}

int ForLoop::RunNumbers(const std::string& set) {
  long numbers[3];
  if (!ReadLoopNumbers(set, numbers)) return ShowUsage(kForUsage);
  const long start = numbers[0], step = numbers[1], end = numbers[2];
  for (long current = start;; current += step) {
    if (const int usage = Pass(std::to_string(current)); usage != 0) return usage;
    if (Finished()) break;
    // The first number is always used; after it, only numbers up to the
    // end (a step that does not land on the end stops short of it). A step
    // of 0 uses the first number only.
    long next = 0;
    if (step == 0 || __builtin_add_overflow(current, step, &next) ||
        (step > 0 ? next > end : next < end))
      break;
    PumpMessages(false);
  }
  return result_;
}

std::optional<int> ForLoop::RunWildcard(std::string pattern) {
  FileEntry entry;
  entry.ranges = switches_.ranges;
  uint32_t flags = FIND_RANGES | FIND_QUIET | FIND_OWN_HANDLE;
  if (switches_.set & kForAttributes) {
    // The command may have changed the shell-wide attribute bytes.
    gRequiredAttributes = switches_.required;
    gExcludedAttributes = switches_.excluded;
    flags |= FIND_ATTR_FILTER | 0x17;
  }
  // The value is the name with the element's path part, as typed (with /Z
  // the current directory's).
  std::string path;
  for (FindMode mode = FindMode::First;; mode = FindMode::Next) {
    const std::string* file = FindFile(mode, pattern, flags, entry, &path);
    if (!file) break;
    if ((switches_.set & kForHidden) && (entry.name == "." || entry.name == "..")) continue;
    // Under /F each file found is read line by line.
    if (switches_.set & kForFile) {
      if (const std::optional<int> ended = RunListFile(*file)) return *ended;
      continue;
    }
    if (const int usage = Pass(*file); usage != 0) return usage;
    if (Finished()) return result_;
  }
  return std::nullopt;
}

std::string ForLoop::ListFileOf(const std::string& element, bool quoted) const {
  if (switches_.set & kForFile) {
    if (quoted) return {};
    return FileExists(element) || IsConsoleName(element) ? element : std::string();
  }
  if (element[0] == '@' && element.size() > 1 &&
      (IsConsoleName(element.substr(1)) || (FileExists(element.substr(1)) && !FileExists(element))))
    return element.substr(1);
  return {};
}

std::optional<int> ForLoop::RunListFile(const std::string& listName) {
  ListFile list;
  if (const int error = list.Open(listName); error != 0) return error;
  std::string line;
  for (long number = 0; list.Next(line); ++number) {
    if (number < switches_.options.skip && (switches_.set & kForFile)) continue;
    if (const int usage = Pass(line); usage != 0) return usage;
    if (Finished()) return result_;
  }
  return std::nullopt;
}

int ForLoop::RunElements(const std::string& set) {
  const std::string directoryPrefix =
      (switches_.set & kForPrefix) ? platform::CurrentDirectory() + "/" : std::string();
  for (int index = 0;; ++index) {
    bool more = false;
    std::string element = GetArgument(set, index, 0, &more);
    if (!more) break;
    if (element.empty()) continue;
    PumpMessages(false);
    const bool quoted = element.size() >= 2 && element.front() == '"';
    // Under /F a quoted element is a literal line, never a pattern.
    if (HasWildcards(element) && !(quoted && (switches_.set & kForFile))) {
      if (const std::optional<int> ended = RunWildcard(directoryPrefix + element)) return *ended;
      continue;
    }
    if (const std::string listName = ListFileOf(element, quoted); !listName.empty()) {
      if (const std::optional<int> ended = RunListFile(listName)) return *ended;
      continue;
    }
    if (switches_.set & kForFile) {
      if (!quoted) continue;  // neither a file nor a literal line
      std::string literal = element.substr(1);
      if (!literal.empty() && literal.back() == '"') literal.pop_back();
      if (const int usage = Pass(TrimBlanks(literal)); usage != 0) return usage;
    } else {
      if (const int usage = Pass(directoryPrefix + element); usage != 0) return usage;
    }
    if (Finished()) return result_;
  }
  return result_;
}

}  // namespace

int CmdFor(int, char**) {
  std::string tail(SkipBlanks(CurrentArgumentText()));
  ForSwitches switches;
  if (const int refused = TakeForSwitches(tail, switches); refused != 0) return refused;
  if (switches.set & kForRecurse) return RunForRecursive(tail, switches.selection);

  std::string variable, set, command;
  if (const int usage = ParseForClause(tail, switches, variable, set, command); usage != 0)
    return usage;
  if (ExpandVariables(set, kExpandFragment) != 0) return 2;

  ForLoop loop(switches, std::move(variable), std::move(command));
  return (switches.set & kForNumbers) ? loop.RunNumbers(set) : loop.RunElements(set);
}

// ---- SWITCH

namespace {

// The next line of the batch file (counted), trimmed; false at its end.
bool NextSwitchLine(std::string& line) {
  if (!ReadNextBatchLine(line)) return false;
  line = std::string(TrimBlanks(line));
  return true;
}

bool StartsWithWord(std::string_view line, std::string_view word) {
  return line.size() > word.size() && EqualsNoCase(line.substr(0, word.size()), word) &&
         IsBlank(line[word.size()]);
}

// Does the SWITCH value match "Case a [.or. b ...]"?
bool CaseMatches(const std::string& value, std::string alternatives) {
  if (ExpandVariables(alternatives, kExpandFragment) != 0) return false;
  std::string condition;
  size_t from = 0;
  while (true) {
    size_t at = std::string::npos;
    for (size_t i = from; i + 6 <= alternatives.size(); ++i)
      if (EqualsNoCase(std::string_view(alternatives).substr(i, 6), " .or. ")) {
        at = i;
        break;
      }
    const std::string_view alternative =
        TrimBlanks(std::string_view(alternatives)
                       .substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (!condition.empty()) condition += " .or. ";
    condition += value.empty() ? "\"\"" : value;
    condition += " EQ ";
    condition += alternative.empty() ? "\"\"" : std::string(alternative);
    if (at == std::string::npos) break;
    from = at + 6;
  }
  return EvaluateCondition(condition, false) == 1;
}

}  // namespace

int CmdSwitch(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame || !OpenBatchFile(*frame)) return AbandonLine;
  const std::string value(TrimBlanks(CurrentArgumentText()));
  int nesting = 0;
  std::string line;
  while (NextSwitchLine(line)) {
    if (StartsWithWord(line, "switch")) {
      ++nesting;
    } else if (EqualsNoCase(line, "Default")) {
      if (nesting == 0) return 0;
    } else if (nesting == 0 && StartsWithWord(line, "Case")) {
      if (CaseMatches(value, line.substr(5))) return 0;
    } else if (EqualsNoCase(line, "EndSwitch")) {
      if (nesting <= 0) return 0;
      --nesting;
    }
  }
  return 1;
}

// CASE and DEFAULT met while running: the block before ended; go on after
// ENDSWITCH.
int CmdCase(int, char**) {
  std::string line;
  while (NextSwitchLine(line))
    if (EqualsNoCase(line, "EndSwitch")) return 0;
  return 1;
}

}  // namespace crvn
