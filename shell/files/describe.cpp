// DESCRIBE: gives files and directories their one-line descriptions, from
// the command line (/D"text") or typed for each file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/line_editor.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/config/options.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/search_spec.h"

namespace crvn {

namespace {

constexpr std::string_view kDescribeUsage = "?... [/D]";
// The longest answer line read; what DESCRIBE keeps of it is shorter.
constexpr size_t kAnswerLimit = 4096;
constexpr size_t kDefaultDescriptionMax = 512;
constexpr char kEscape = '\x1b';

// The text of a description argument: up to its closing quote when it
// begins with one, at most kMaxDescription bytes.
std::string DescriptionText(std::string_view argument) {
  if (!argument.empty() && argument[0] == '"') {
    argument.remove_prefix(1);
    argument = argument.substr(0, argument.find('"'));
  }
  return std::string(argument.substr(0, kMaxDescription));
}

struct DescribeRun {
  FileRanges ranges;
  int result = 0;
  bool ended = false;  // an empty answer from input that is no console
};

// Describes the files `name` matches: with `given`, with that text, else with
// a line read for each. Sets run.ended when the input gave an empty line.
void Describe(const std::string& name, const std::optional<std::string>& given, DescribeRun& run) {
  const std::optional<std::string> full = FullPath(name, false);
  if (!full) {
    run.result = 2;
    return;
  }
  const size_t slash = full->rfind('/');
  const std::string directory = slash == 0 ? "/" : full->substr(0, slash);
  FileEntry entry;
  entry.ranges = run.ranges;
  std::string spec =
      SearchSpec(directory, full->substr(slash + 1), name.find('"') != std::string::npos);
  constexpr uint32_t kFlags =
      0x17 | FIND_OWN_HANDLE | FIND_RANGES | FIND_ATTR_FILTER | FIND_NO_DOTS;
  std::string path;
  const std::string* found = FindFile(FindMode::First, spec, kFlags, entry, &path);
  if (!found) run.result = 2;
  for (; found; found = FindFile(FindMode::Next, spec, kFlags, entry, &path)) {
    PumpMessages(false);
    std::string text;
    if (given) {
      text = *given;
    } else {
      std::string current;
      DescriptionOp(path, current, kDescriptionRead | kDescriptionForce);
      current.resize(std::min(current.find('\x04'), current.size()));
      size_t room =
          gOptions->DescriptionMax != 0 ? gOptions->DescriptionMax : kDefaultDescriptionMax;
      if (current.size() > room) room = current.size();
      const bool console = IsConsole(kStdIn);
      if (console) {
        // The current text is offered for editing; what the editor gives
        // back is written, so that an emptied text removes the description.
        PrintOut("Describe \"%s\" : ", path);
        text = current;
        if (EditLine(text, room, kEditKeepText | kEditCountCharacters) == 0) {
          run.ended = true;
          return;
        }
        const int error = DescriptionOp(
            path, text,
            kDescriptionWrite | kDescriptionGivenText | kDescriptionClean | kDescriptionForce);
        if (error != 0) run.result = ReportError(error, DescriptionFileOf(path));
        continue;
      }
      ReadLine(kStdIn, text, kAnswerLimit);
      // An escape character in the line gives up the edit: the description
      // stays as it is.
      if (text.find(kEscape) != std::string::npos) continue;
      if (text.empty()) {
        run.ended = true;
        return;
      }
      if (text.size() > room) text.resize(room);
    }
    const int error = DescriptionOp(
        path, text,
        kDescriptionWrite | kDescriptionGivenText | kDescriptionClean | kDescriptionForce);
    if (error != 0) run.result = ReportError(error, DescriptionFileOf(path));
  }
}

}  // namespace

int CmdDescribe(int, char**) {
  DescribeRun run;
  std::string text(CurrentArgumentText());
  if (ParseRanges(text, run.ranges, false) != 0) return 2;

  std::vector<std::string> arguments;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    arguments.push_back(std::move(argument));
  }
  if (arguments.empty()) return ShowUsage(kDescribeUsage);

  // A description applies to the names before it; names after the last one
  // are described from the input.
  std::vector<std::string> pending;
  for (const std::string& argument : arguments) {
    std::optional<std::string> description;
    if (IsSwitchWord(argument)) {
      if (argument.size() < 2 || AsciiUpper(argument[1]) != 'D') return ShowUsage(kDescribeUsage);
      description = DescriptionText(std::string_view(argument).substr(2));
    } else if (argument[0] == '"') {
      // A quoted argument is a description unless it names an entry.
      const std::optional<std::string> full = FullPath(argument, true);
      if (!full || !platform::PathExists(*full)) description = DescriptionText(argument);
    }
    if (!description) {
      pending.push_back(argument);
      continue;
    }
    for (const std::string& name : pending) {
      Describe(name, description, run);
      if (run.ended) return run.result;
    }
    pending.clear();
  }
  for (const std::string& name : pending) {
    Describe(name, std::nullopt, run);
    if (run.ended) break;
  }
  return run.result;
}

}  // namespace crvn
