#include "shell/interp/execute.h"

#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/prompts.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/title.h"
#include "shell/batch/batch.h"
#include "shell/batch/blocks.h"
#include "shell/batch/debugger.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/exec/programs.h"
#include "shell/files/handlers.h"
#include "shell/interp/commands.h"
#include "shell/interp/external.h"
#include "shell/interp/redirect.h"
#include "shell/interp/shell.h"
#include "shell/stores/history.h"
#include "shell/vars/aliases.h"
#include "shell/vars/expand.h"
#include "shell/vars/log.h"

namespace crvn {

namespace {

// The most a line may grow to inside the 2048-byte line buffer.
constexpr size_t kLineMaximum = kLineBufferSize - 2;

enum class Conditional { None, And, Or };

// Lines nested inside a command whose debugger answer was Step do not ask.
int gDebuggerSuppressed = 0;

char Separator() { return static_cast<char>(gOptions->CommandSep); }
bool Disabled(uint8_t bit) { return (gOptions->ExpansionOff & bit) != 0; }

bool IsLeadingNoise(char c) {
  return c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// The end of the first word at `start`: a blank, a tab, the command
// separator or a redirection or pipe character outside double quotes.
size_t WordEnd(const std::string& text, size_t start) {
  size_t i = start;
  bool quoted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && (IsBlank(c) || c == Separator() || c == '<' || c == '>' || c == '|')) break;
    ++i;
  }
  return i;
}

void TrimCommand(std::string& command) {
  size_t start = 0;
  while (start < command.size() &&
         (command[start] == ',' || IsBlank(command[start]) || command[start] == '\n' ||
          command[start] == '\f' || command[start] == '\r'))
    ++start;
  size_t end = command.size();
  while (end > start &&
         (IsBlank(command[end - 1]) || command[end - 1] == '\r' || command[end - 1] == '\n'))
    --end;
  // In place: no new string for every command.
  command.erase(end);
  command.erase(0, start);
}

// Reads one more line for a continuation or a group: from the batch file when
// one runs, else from standard input after "More? ".
bool ReadMoreLine(std::string& line, bool logHistory) {
  if (BatchActive()) return ReadNextBatchLine(line);
  PutText("More? ");
  if (ReadLine(kStdIn, line, kLineLimit) == 0) return false;
  AddToHistory(line);
  if (logHistory && gOptions->HistLogOn) LogHistoryLine(line);
  return true;
}

// The command being run was typed with a leading '@'.
bool gCommandSilent = false;

// How deeply ExecuteLine calls are nested (1 for the line typed or given).
int gLineDepth = 0;

// The per-line state of one ExecuteLine.
struct LineRun {
  std::string line;  // the command to run and the rest of the line behind it
  int mode = 0;
  uint8_t echo = 0;
  int result = 0;
  Conditional last = Conditional::None;
  RedirectionContext context;
};

// Skips commands after a conditional that did not hold. Returns false to
// stop the line.
bool SkipConditionals(LineRun& run) {
  while ((run.result != 0 && run.last == Conditional::And) ||
         (run.result == 0 && run.last == Conditional::Or)) {
    const size_t start = SkipBlanksAt(run.line, 0);
    std::string quotes = "`\"";
    if (start < run.line.size() && run.line[start] == '(') quotes += '(';
    const long end = FindCommandEnd(run.line, start, nullptr, quotes);
    if (end < 0) return false;
    const size_t e = static_cast<size_t>(end);
    if (e >= run.line.size()) {
      run.line.clear();
      return true;
    }
    const bool andAnd = run.line[e] == '&' && e + 1 < run.line.size() && run.line[e + 1] == '&';
    const bool orOr = run.line[e] == '|' && e + 1 < run.line.size() && run.line[e + 1] == '|';
    if (andAnd || orOr) {
      run.last = andAnd ? Conditional::And : Conditional::Or;
      run.line.erase(0, e + 2);
      continue;
    }
    // Execution goes on from this delimiter: an empty command before it.
    run.line.erase(0, e);
    run.last = Conditional::None;
  }
  return true;
}

enum class Step { Next, Stop };

// The line ends before its next command: a break, a sentinel result, or the
// batch file was closed.
bool LineEnded(const LineRun& run) {
  if (run.result == StopLine || run.result == AbandonLine || run.result == ReturnFromGosub)
    return true;
  const BatchFrame* frame = CurrentBatchFrame();
  return frame && frame->closed;
}

// A command in back-quotes loses the quotes. False when the closing quote
// cannot be found (the line stops).
bool StripBackQuotes(std::string& line) {
  if (line[0] != '`') return true;
  line.erase(0, 1);
  const long close = FindCommandEnd(line, 0, "`", "\"");
  if (close < 0) return false;
  if (static_cast<size_t>(close) < line.size()) line.erase(static_cast<size_t>(close), 1);
  return true;
}

// A command inside an IFF branch or DO body being skipped goes without
// running; the line goes on after it.
std::optional<Step> SkipInactiveCommand(LineRun& run) {
  std::string& line = run.line;
  const int iffSkip = IffSkipTest(line);
  const int doSkip = iffSkip ? 0 : DoSkipTest(line);
  if (!iffSkip && !doSkip) return std::nullopt;
  if (iffSkip == AbandonLine || doSkip == AbandonLine) {
    run.result = AbandonLine;  // ENDDO or ITERATE: the pass of the body ends
    return Step::Stop;
  }
  const std::string separator(1, Separator());
  const long end = FindCommandEnd(line, 0, separator.c_str(), "`\"(");
  if (end < 0) return Step::Stop;
  line.erase(0, std::min(line.size(), static_cast<size_t>(end) + 1));
  return line.empty() ? Step::Stop : Step::Next;
}

// "? [\"question\"] command" asks before the command runs. False when the
// answer is N or Escape: the whole line ends.
bool ConfirmCommand(std::string& line) {
  if (line[0] != '?' || !IsConsole(kStdIn)) return true;
  const size_t after = SkipBlanksAt(line, 1);
  if (after >= line.size() || line[after] == '>' || line[after] == '|' ||
      line[after] == Separator())
    return true;
  std::string question;
  size_t commandStart = after;
  if (line[after] == '"') {
    const size_t close = line.find('"', after + 1);
    if (close != std::string::npos) {
      question = line.substr(after + 1, close - after - 1);
      commandStart = SkipBlanksAt(line, close + 1);
    }
  }
  if (question.empty() && commandStart == after) {
    std::string copy = line.substr(after);
    const long end = FindCommandEnd(copy, 0, nullptr, "`\"");
    question = copy.substr(0, end < 0 ? copy.size() : static_cast<size_t>(end));
    TrimCommand(question);
  }
  const int answer = YesNoPrompt(question, "Y/N");
  if (answer == 'N' || answer == kEscapeKey) return false;
  line.erase(0, commandStart);
  return true;
}

// REM takes the rest of the line as its remark (unless redirected).
bool IsRemark(const std::string& line) {
  const size_t wordEnd = WordEnd(line, 0);
  if (!EqualsNoCase(std::string_view(line).substr(0, wordEnd), "REM")) return false;
  const size_t after = SkipBlanksAt(line, wordEnd);
  // "rem /?" asks for REM's help like any other command.
  const std::string_view rest = std::string_view(line).substr(after);
  if (rest.size() >= 2 && rest[0] == static_cast<char>(gOptions->SwitchChar) && rest[1] == '?' &&
      (rest.size() == 2 || IsBlank(rest[2]) || rest[2] == ','))
    return false;
  return after >= line.size() || line[after] != '>';
}

// A block command whose line ends in an open parenthesis reads the lines of
// its group. A group whose closing line opens another (") else (") goes on
// with that one, so the lines read make the one-line form. Returns the
// group's non-zero result when the line must stop.
int ReadBlockGroup(std::string& line, std::string& quotes) {
  bool read = false;
  while (true) {
    size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1])) --end;
    if (end == 0 || line[end - 1] != '(' ||
        !(end == 1 || line[end - 2] == ' ' || line[end - 2] == ',' || line[end - 2] == '\t'))
      break;
    line.resize(end);
    if (const int group = ReadParenGroup(line, end - 1, false); group != 0) return group;
    read = true;
  }
  if (read) quotes += '(';
  return 0;
}

// Single-stepping: the batch debugger decides whether the command runs.
// Returns Stop when it must not; `suppressed` is set when the debugger is
// quiet for the command's own lines (STEP).
std::optional<Step> ConsultDebugger(LineRun& run, const std::string& line, bool& suppressed) {
  if (!(run.mode & kLineFromBatch) || !BatchActive() || !gOptions->SingleStep ||
      gDebuggerSuppressed != 0 || !IsConsole(kStdIn))
    return std::nullopt;
  switch (AskBatchDebugger(line)) {
    case kDebugStep:
      ++gDebuggerSuppressed;
      suppressed = true;
      break;
    case kDebugJump: run.result = 0; return Step::Stop;
    case kDebugQuit: CloseAllBatchFrames(); return Step::Stop;
    case kDebugEscape: gOptions->SingleStep = 0; break;
    default: break;
  }
  return std::nullopt;
}

// The delimiter behind the command: || and && set the conditional for the
// next one, a single | starts the pipe that takes the rest of the line (and
// a group opened at its end). False when the line must stop.
bool TakeDelimiter(LineRun& run, char delimiter, std::string& rest) {
  run.last = Conditional::None;
  if (delimiter == '&' && !rest.empty() && rest[0] == '&') {
    run.last = Conditional::And;
    rest.erase(0, 1);
    return true;
  }
  if (delimiter != '|') return true;
  if (!rest.empty() && rest[0] == '|') {
    run.last = Conditional::Or;
    rest.erase(0, 1);
    return true;
  }
  size_t restEnd = rest.size();
  while (restEnd > 0 && IsBlank(rest[restEnd - 1])) --restEnd;
  if (restEnd >= 2 && rest[restEnd - 1] == '(' && IsBlank(rest[restEnd - 2])) {
    rest.resize(restEnd);
    if (const int group = ReadParenGroup(rest, restEnd - 1, false); group != 0) {
      run.result = group;
      return false;
    }
  }
  if (StartPipe(run.context, rest) != 0) {
    run.result = 2;
    return false;
  }
  rest.clear();
  return true;
}

// After the command: the title goes back, the redirections end, and the
// rest of the line (or what a pipe or a rerun hands back) is the new line.
Step FinishCommand(LineRun& run, int row, std::string& rest) {
  if (row < 0) {
    if (const BatchFrame* frame = CurrentBatchFrame())
      SetShellTitle(frame->name);
    else
      SetShellTitle(std::nullopt);
  }
  if (gShell.BreakState) {
    run.result = kResultCancelled;
    return Step::Stop;
  }
  std::string& line = run.line;
  if (run.result == RerunLine) {
    run.result = 0;
    line = TakeRerunText();
  } else {
    line = std::move(rest);
  }
  gShell.outputPause = false;
  PumpMessages(false);
  // The redirections end; a pipe's right side has ended too and hands back
  // the rest of its line, and its exit code decides && and ||.
  RestoreRedirection(run.context, run.result);
  if (!run.context.handedBack.empty()) line = std::move(run.context.handedBack);
  run.context.handedBack.clear();
  if (!SkipConditionals(run)) return Step::Stop;
  if (gLineDepth == 1 && HandBackToPipeParent(line)) return Step::Stop;
  return line.empty() ? Step::Stop : Step::Next;
}

// The line's next command made ready: leading noise, back-quotes and an
// alias go, and a leading @ turns its echo off. False when nothing is left
// to run (also a label).
bool PrepareCommand(std::string& line, uint8_t& echo) {
  size_t start = 0;
  while (start < line.size() && IsLeadingNoise(line[start])) ++start;
  line.erase(0, start);
  if (line.empty()) return false;
  ApplySettings();

  if (!StripBackQuotes(line)) return false;
  if (line.size() > kLineMaximum) {
    ReportError(kMsgCommandLineTooLong);
    return false;
  }
  if (ExpandAliases(line) != 0) return false;
  gCommandSilent = false;
  if (!line.empty() && line[0] == '@') {
    line.erase(0, SkipBlanksAt(line, 1));
    echo &= static_cast<uint8_t>(~1u);
    gCommandSilent = true;
  }
  return !line.empty() && line[0] != ':';
}

// The variables of the command are expanded (for a row that asks for it and
// for an external command), and a block command reads its group; `quotes`
// (the characters that protect a span from the command's split) gets the
// parenthesis where a group keeps its separators. False when the line must
// stop.
bool ExpandCommand(LineRun& run, int row, uint32_t flags, std::string& quotes) {
  std::string& line = run.line;
  if (row < 0 || (flags & kExpandVars)) {
    if (ExpandVariables(line, 0) != 0) return false;
    line.erase(0, SkipBlanksAt(line, 0));
    if (line.empty()) return false;
  }
  // A group, and the parentheses of a block command (IF ... (a & b) ELSE c,
  // EXCEPT (list) ...), keep their separators.
  if (line[0] == '(' || (flags & kBlock)) quotes += '(';
  if (flags & kBlock) {
    if (const int group = ReadBlockGroup(line, quotes); group != 0) {
      run.result = group;
      return false;
    }
  }
  return true;
}

// Where the command ends in the line: the delimiter behind it, or the end
// (a whole-line command takes everything). -1 when a quote was left open.
// (The scan rewrites %= and %+ in `line`.)
long CommandEnd(std::string& line, uint32_t flags, const std::string& quotes) {
  if (flags & kWholeLine) return static_cast<long>(line.size());
  return FindCommandEnd(line, 0, nullptr, quotes);
}

// One command of the line (the per-command loop).
Step RunOneCommand(LineRun& run) {
  if (gShell.BreakState) {
    run.result = kResultCancelled;
    return Step::Stop;
  }
  gShell.outputPause = false;
  if (LineEnded(run)) return Step::Stop;

  std::string& line = run.line;
  uint8_t echo = run.echo;
  if (!PrepareCommand(line, echo)) return Step::Stop;
  if (const std::optional<Step> skipped = SkipInactiveCommand(run)) return *skipped;
  if (!ConfirmCommand(line)) return Step::Stop;
  if (IsRemark(line)) {
    if (echo & 3) PrintOut("%s\n", line);
    return Step::Stop;
  }
  if (const int continuation = ReadContinuation(line); continuation != 0) {
    run.result = continuation;
    return Step::Stop;
  }

  const int row = LookupCommand(line);
  const uint32_t flags = row >= 0 ? CommandFlags(row) : 0;
  std::string quotes = "`\"";
  if (!ExpandCommand(run, row, flags, quotes)) return Step::Stop;

  bool suppressedHere = false;
  if (const std::optional<Step> stop = ConsultDebugger(run, line, suppressedHere)) return *stop;
  struct LiftSuppression {
    bool active;
    ~LiftSuppression() {
      if (active) --gDebuggerSuppressed;
    }
  } lift{suppressedHere};

  const long found = CommandEnd(line, flags, quotes);
  if (found < 0) return Step::Stop;
  const size_t end = static_cast<size_t>(found);
  std::string command = line.substr(0, end);
  const char delimiter = end < line.size() ? line[end] : '\0';
  std::string rest = end < line.size() ? line.substr(end + 1) : std::string();
  if ((echo & 3) && !command.empty()) PrintOut("%s\n", command);
  if (gOptions->LogOn) LogCommand(command);

  if (!TakeDelimiter(run, delimiter, rest)) return Step::Stop;
  if (!Disabled(kNoRedirection) && (row < 0 || (flags & kRedirect))) {
    if (ApplyRedirection(command, run.context) != 0) {
      run.result = 2;
      return Step::Stop;
    }
  }

  TrimCommand(command);
  PushLineRest(rest);
  struct PopRest {
    ~PopRest() { PopLineRest(); }
  } popRest;
  run.result = ExecuteCommand(command, rest);
  return FinishCommand(run, row, rest);
}

}  // namespace

int ReadContinuation(std::string& text) {
  if (Disabled(kNoEscape)) return 0;
  const char escape = static_cast<char>(gOptions->EscapeChar);
  while (true) {
    if (text.empty()) return 0;
    size_t mark = std::string::npos, markLength = 0;
    const size_t n = text.size();
    if (text[n - 1] == escape && !(n >= 2 && text[n - 2] == escape)) {
      mark = n - 1;
      markLength = 1;
    } else if (!Disabled(kNoVariables) && n >= 2 && text[n - 2] == '%' && text[n - 1] == '=') {
      mark = n - 2;
      markLength = 2;
    }
    if (mark == std::string::npos) return 0;
    text.replace(mark, markLength, " ");
    const long left = static_cast<long>(kLineBufferSize) - static_cast<long>(mark + 2);
    if (left <= 0) {
      ReportError(kMsgCommandLineTooLong);
      return AbandonLine;
    }
    std::string more;
    if (!ReadMoreLine(more, true)) return 0;
    if (more.size() > static_cast<size_t>(left) || more.size() > kLineLimit) {
      ReportError(kMsgCommandLineTooLong);
      return AbandonLine;
    }
    text += more;
  }
}

int ReadParenGroup(std::string& text, size_t start, bool strip) {
  while (true) {
    const long close = FindCommandEnd(text, start, ")", "`\"(");
    if (close < 0) return 2;
    const size_t c = static_cast<size_t>(close);
    if (c < text.size() && text[c] == ')') {
      if (strip) {
        text.erase(c, 1);
        text.erase(start, 1);
      }
      return 0;
    }
    strip = false;
    text += ' ';
    const long left = static_cast<long>(kLineBufferSize) - static_cast<long>(text.size() + 1);
    if (left <= 0) {
      ReportError(kMsgCommandLineTooLong);
      return AbandonLine;
    }
    std::string more;
    if (!ReadMoreLine(more, true)) {
      ReportError(kMsgUnbalancedParens, std::string_view(text).substr(start));
      return AbandonLine;
    }
    const size_t first = SkipBlanksAt(more, 0);
    const size_t wordEnd = WordEnd(more, first);
    if (first >= more.size() ||
        EqualsNoCase(std::string_view(more).substr(first, wordEnd - first), "REM")) {
      text.pop_back();
      continue;
    }
    more.erase(0, first);
    if (more.size() > static_cast<size_t>(left)) {
      ReportError(kMsgCommandLineTooLong);
      return AbandonLine;
    }
    // The previous text ends with its blank; a separator joins the lines
    // unless the group just opened or the new line closes it.
    std::string_view previous = std::string_view(text).substr(0, text.size() - 1);
    while (!previous.empty() && IsBlank(previous.back())) previous.remove_suffix(1);
    if (!(previous.ends_with('(') || more[0] == ')')) {
      text += Separator();
      text += ' ';
    }
    text += more;
  }
}

int ExecuteCommand(std::string& command, std::string_view rest) {
  if (command.empty()) return 0;
  int result;
  if (command[0] == '(') {
    // A group: its commands run as a line of their own.
    std::string group = command;
    result = ReadParenGroup(group, 0, true);
    if (result == 0) result = ExecuteLine(group, kLineEchoState);
  } else if (command.size() >= 2 && command[1] == ':' && (command[0] | 0x20) >= 'a' &&
             (command[0] | 0x20) <= 'z' &&
             (command.size() == 2 || IsBlank(command[2]) || command[2] == ',')) {
    // A drive change: Linux has no drive letters.
    result = ReportError(platform::kErrorInvalidDrive, command.substr(0, 2));
  } else {
    result = RunInternal(command);
    if (result == -1) {
      const size_t end = WordEnd(command, 0);
      if (end > 0 && end == command.size() && (command.back() == '/' || command.back() == '\\')) {
        // A directory name alone changes to it.
        std::string arguments = command;
        result = SplitArguments("cdd", arguments, CmdChangeToDirectory, kUnescape);
      } else {
        result = RunExternalCommand(command, gCommandSilent);
      }
    }
  }
  (void)rest;
  return result;
}

int ExecuteLineInInterpreter(std::string_view text, int mode) {
  if (text.empty() || text[0] == ':') return 0;
  LineRun run;
  run.line = std::string(text);
  run.mode = mode;
  run.echo = (mode & kLineEchoState) ? CurrentEchoState() : 0;
  if (gOptions->HistLogOn && (mode & kLineInteractive)) LogHistoryLine(text);
  ++gLineDepth;
  struct Depth {
    ~Depth() { --gLineDepth; }
  } depth;
  while (true) {
    try {
      while (RunOneCommand(run) == Step::Next) {
      }
      break;
    } catch (const BreakUnwinding& unwinding) {
      if (unwinding.value != kBrokenPipeUnwind) {
        run.result = kResultCancelled;  // the whole line is abandoned, nested levels included
        // The command that was unwound never returned: its result is the
        // break's, as for a command that ends itself on a break.
        gShell.LastCommandResult = gShell.LastCommandResultCopy = kResultCancelled;
        AbandonRedirection(run.context, run.result);
        break;
      }
      // The pipe's reader ended: the left side stops quietly where the pipe
      // was made, and the line goes on with what the right side handed back.
      if (!run.context.PipeActive()) {
        RestoreRedirection(run.context, run.result);
        throw;
      }
      run.result = 0;
      RestoreRedirection(run.context, run.result);
      run.line = std::move(run.context.handedBack);
      run.context.handedBack.clear();
      if (run.line.empty()) break;
    }
  }
  RestoreRedirection(run.context, run.result);
  if (mode & kLineInteractive) NewLine();
  return run.result;
}

}  // namespace crvn
