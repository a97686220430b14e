/*
 * Takes a line of text through to a finished command. ExecuteLine refuses to start while a break
 * is set and catches the unwinding of one; ExecuteOneCommand strips the front, handles '@' and
 * echoes; ExecuteCommand then tries a drive change, the internal commands and last a batch file.
 * The result comes back as an int, with 3 standing for a break, while gShell carries the break
 * state and error level.
 */
#include "shell/core/execute.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/core/brk.h"
#include "shell/core/commands.h"
#include "shell/core/messages.h"
#include "shell/core/output.h"
#include "shell/core/scan.h"
#include "shell/core/state.h"
#include "shell/vars/country.h"

namespace crvn {

namespace {

// Characters removed from the front of a command.
bool IsLeadingNoise(char c) {
  return c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// The ends are not treated alike: commas and form feeds go only from the front, so "dir ," keeps
// its comma.
void TrimCommand(std::string& command) {
  size_t start = 0;
  while (start < command.size() &&
         (command[start] == ',' || command[start] == ' ' || command[start] == '\t' ||
          command[start] == '\n' || command[start] == '\f' || command[start] == '\r'))
    ++start;
  size_t end = command.size();
  while (end > start && (command[end - 1] == ' ' || command[end - 1] == '\t' ||
                         command[end - 1] == '\r' || command[end - 1] == '\n'))
    --end;
  command = command.substr(start, end - start);
}

// The first word of a command: up to a blank, tab or the command separator.
std::string_view FirstWord(std::string_view command) {
  size_t end = 0;
  const char separator = static_cast<char>(gOptions->CommandSep);
  bool quoted = false;
  while (end < command.size()) {
    const char c = command[end];
    if (c == '"') quoted = !quoted;
    // Quotes stay in the word, and an unclosed one carries it to the end of the command.
    if (!quoted && (IsBlank(c) || c == separator || c == '<' || c == '>' || c == '|')) break;
    ++end;
  }
  return command.substr(0, end);
}

std::string WithoutQuotes(std::string_view word) {
  std::string result;
  for (char c : word)
    if (c != '"') result += c;
  return result;
}

// A batch file named by the first word: the name itself, or the name with a
// batch extension added.
std::string FindBatchFile(const std::string& name) {
  if (HasBatchExtension(name) && platform::IsRegularFile(name)) return name;
  // The order decides between files of one name: "go" finds go.btm before go.bat. An empty result
  // means no batch file.
  for (const char* extension : {".btm", ".cmd", ".bat"}) {
    std::string candidate = name + extension;
    if (platform::IsRegularFile(candidate)) return candidate;
  }
  return {};
}

int RunExternal(std::string& command) {
  const std::string_view word = FirstWord(command);
  const std::string name = WithoutQuotes(word);
  const std::string batch = FindBatchFile(name);
  if (!batch.empty()) {
    // The typed word, quotes included, is measured here, since the unquoted name may be shorter.
    // The arguments are a view into command, whose text must stay unchanged while they are used.
    std::string_view arguments = SkipBlanks(std::string_view(command).substr(word.size()));
    return gShell.ErrorLevel = RunBatchFile(batch, arguments);
  }
  ReportError(kMsgUnknownCommand, word);
  gShell.ErrorLevel = 2;
  return 2;
}

}  // namespace

int ExecuteCommand(std::string& command, std::string_view rest) {
  if (command.empty()) return 0;
  const std::string savedRest(rest);
  int result;
  // A drive change ("d:"): Linux has no drive letters.
  if (command.size() >= 2 && command[1] == ':' &&
      ((command[0] | 0x20) >= 'a' && (command[0] | 0x20) <= 'z') &&
      (command.size() == 2 || IsBlank(command[2]) || command[2] == ',')) {
    result = ReportError(platform::kErrorInvalidDrive, command.substr(0, 2));
  } else {
    result = RunInternal(command);
    // A -1 means no internal command took the text; any other value is the final result.
    if (result == -1) result = RunExternal(command);
  }
  return result;
}

// One command of a line (line splitting at separators comes with the
// compound-command scanner).
static int ExecuteOneCommand(std::string command, uint8_t echo) {
  size_t start = 0;
  while (start < command.size() && IsLeadingNoise(command[start])) ++start;
  command.erase(0, start);
  if (command.empty()) return 0;
  LoadCountrySettings();

  if (command[0] == '@') {
    size_t skip = 1;
    while (skip < command.size() && IsBlank(command[skip])) ++skip;
    command.erase(0, skip);
    // Only bit 0 is cleared: an echo state of 1 becomes 0 and prints nothing, but 3 becomes 2 and
    // still echoes below.
    echo &= static_cast<uint8_t>(~1u);
  }
  if (command.empty() || command[0] == ':') return 0;
  // Echoing comes before the trim, so trailing blanks are shown as typed.
  if (echo & 3) PrintOut("%s\n", command);
  TrimCommand(command);
  const int result = ExecuteCommand(command, {});
  return gShell.BreakState ? 3 : result;
}

int ExecuteLine(std::string_view text, int mode) {
  if (text.empty() || text[0] == ':') return 0;
  int result = 3;
  try {
    if (!gShell.BreakState) {
      gShell.outputPause = false;
      result = ExecuteOneCommand(std::string(text), CurrentEchoState());
    }
  } catch (const BreakUnwinding&) {
    result = 3;  // the line is abandoned
  }
  // Reached after a break too, but not for the empty and ':' lines that returned above.
  if (mode & kLineInteractive) NewLine();
  return result;
}

}  // namespace crvn
