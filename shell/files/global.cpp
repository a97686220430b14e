// GLOBAL and EXCEPT: the two commands that exist to drive the file-selection
// engine over a whole tree, or to hide files from another command.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/batch_context.h"
#include "shell/base/brk.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/vars/expand.h"

namespace crvn {

namespace {

constexpr std::string_view kGlobalUsage = "[/HIPQ] ...";
constexpr std::string_view kExceptUsage = "(?...) ...";

enum GlobalSwitch : uint32_t {
  kGlobalHidden = 1,  // /H
  kGlobalIgnore = 2,  // /I
  kGlobalPrompt = 4,  // /P
  kGlobalQuiet = 8,   // /Q
};

// The batch file GLOBAL was started from: when its command ends that file
// (or leaves it), the walk stops.
struct BatchPlace {
  int depth = CurrentBatch().Depth();
  std::string name = std::string(CurrentBatch().Name());

  bool Left() const {
    if (depth == 0) return false;
    const BatchContext& batch = CurrentBatch();
    return batch.Depth() != depth || batch.Closed() || batch.Name() != name;
  }
};

struct GlobalWalk {
  std::string command;
  uint32_t mask = platform::kAttrDirectory;
  bool ignoreResults = false;
  bool ask = false;
  bool showNames = true;
  BatchPlace batch;
  // Directories already visited (device and inode): a tree that changes
  // under the walk, or a mount that loops, never brings one back.
  std::set<std::pair<uint64_t, uint64_t>> visited;
  int result = 0;
};

std::string ChildPath(const std::string& directory, const std::string& name) {
  std::string child = directory;
  if (child.empty() || child.back() != '/') child += '/';
  child += name;
  return child;
}

enum class Walk { Go, Stop };

// Runs the command in `directory` if the user agrees. Stop ends GLOBAL with
// walk.result.
Walk RunHere(GlobalWalk& walk, const std::string& directory) {
  if (walk.showNames) WriteHandle(kStdOut, "\nGLOBAL: " + directory);
  bool run = true;
  if (walk.ask) {
    switch (YesNoPrompt("", "Y/N/R")) {
      case kEscapeKey: walk.result = 2; return Walk::Stop;
      case 'N': run = false; break;
      case 'R': walk.ask = false; break;
      default: break;
    }
  } else if (walk.showNames) {
    NewLine();
  }
  if (run) {
    const int result = ExecuteLine(walk.command, 0);
    if (gShell.BreakState) {
      walk.result = kResultCancelled;
      return Walk::Stop;
    }
    if (result != 0 && !walk.ignoreResults) {
      walk.result = result;
      return Walk::Stop;
    }
  }
  if (walk.batch.Left()) {
    walk.result = 0;
    return Walk::Stop;
  }
  return Walk::Go;
}

// The directory and every directory below it, depth first in the order the
// file system lists them. Links to directories are not followed.
Walk Visit(GlobalWalk& walk, const std::string& directory) {
  if (const int error = platform::ChangeDirectory(directory)) {
    walk.result = ReportError(platform::Os2ErrorFromErrno(error), directory);
    return Walk::Stop;
  }
  platform::FileStatus status;
  if (platform::StatAt(-1, ".", status) == 0 &&
      !walk.visited.emplace(status.device, status.inode).second)
    return Walk::Go;
  if (RunHere(walk, directory) == Walk::Stop) return Walk::Stop;

  // The command may have moved elsewhere; the subdirectories are listed
  // from the directory itself, by a pattern that no name can upset.
  if (platform::ChangeDirectory(directory) != 0) return Walk::Go;  // it removed the directory
  FileEntry entry;
  std::string pattern = "*";
  const uint32_t flags = FIND_DIRS_ONLY | FIND_OWN_HANDLE | FIND_QUIET | walk.mask;
  for (bool found = FindFile(FindMode::First, pattern, flags, entry); found;
       found = FindFile(FindMode::Next, pattern, flags, entry)) {
    if (entry.IsLink()) continue;
    if (Visit(walk, ChildPath(directory, entry.name)) == Walk::Stop) return Walk::Stop;
    PumpMessages(false);
  }
  if (entry.error != 0) ReportError(entry.error, directory);
  return Walk::Go;
}

// The files EXCEPT hid, with the attributes each had before: exactly these
// get their attributes back, whatever the command did meanwhile. A file that
// was hidden already is never among them, so it stays hidden.
class HiddenFiles {
 public:
  HiddenFiles() = default;
  HiddenFiles(const HiddenFiles&) = delete;
  HiddenFiles& operator=(const HiddenFiles&) = delete;
  ~HiddenFiles() {
    for (const auto& [path, attributes] : files_) platform::SetFileAttributes(path, attributes);
  }

  // Hides every file that the list names. Returns 0, or 2 after the first
  // name that matched nothing or file that could not be hidden was reported.
  int HideAll(const std::string& list, const FileRanges& ranges) {
    constexpr uint32_t kFlags = FIND_NO_DOTS | FIND_RANGES | platform::kAttrDirectory;
    for (int index = 0;; ++index) {
      bool more = false;
      std::string pattern = GetArgument(list, index, 0, &more);
      if (!more) return 0;
      FileEntry entry;
      entry.ranges = ranges;
      std::string path;
      for (bool found = FindFile(FindMode::First, pattern, kFlags, entry, &path); found;
           found = FindFile(FindMode::Next, pattern, kFlags, entry, &path)) {
        // Kept by its full name: the command may change the directory.
        const std::string full = entry.FullName();
        // The search leaves hidden files out, so `before` is never hidden.
        const uint32_t before = entry.Attributes() & ~platform::kAttrDirectory;
        if (const int error = platform::SetFileAttributes(full, before | platform::kAttrHidden))
          return ReportError(platform::Os2ErrorFromErrno(error), path);
        files_.emplace_back(full, before);
      }
      // A name that matched nothing was reported by the search: the
      // command must not run with that file in view.
      if (entry.error != 0) return 2;
    }
  }

 private:
  std::vector<std::pair<std::string, uint32_t>> files_;
};

}  // namespace

int CmdGlobal(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t switches = 0;
  if (ParseSwitches(text, "HIPQ", switches, true) != 0) return ShowUsage(kGlobalUsage);
  GlobalWalk walk;
  walk.command = std::string(TrimBlanks(text));
  if (walk.command.empty()) return ShowUsage(kGlobalUsage);
  if (switches & kGlobalHidden) walk.mask |= platform::kAttrHidden | platform::kAttrSystem;
  walk.ignoreResults = switches & kGlobalIgnore;
  walk.ask = switches & kGlobalPrompt;
  walk.showNames = !(switches & kGlobalQuiet) || walk.ask;

  const std::optional<std::string> start = CurrentDir("", false);
  if (!start) return 2;
  {
    DirectoryRestorer restorer;
    Visit(walk, *start);
  }
  return gShell.BreakState ? 3 : walk.result;
}

int CmdExcept(int, char**) {
  std::string text(CurrentArgumentText());
  FileRanges ranges;
  if (ParseRanges(text, ranges, true) != 0) return 2;
  // The command run below parses its own ranges into the shared buffer.
  std::string exclusions;
  if (ranges.exclusions) {
    exclusions = *ranges.exclusions;
    ranges.exclusions = &exclusions;
  }
  std::string rest(SkipBlanks(text));
  if (rest.empty() || rest[0] != '(') return ShowUsage(kExceptUsage);
  const long close = FindCommandEnd(rest, 1, ")", "\"");
  if (close < 0 || static_cast<size_t>(close) >= rest.size()) return ShowUsage(kExceptUsage);
  const std::string command(
      TrimBlanks(std::string_view(rest).substr(static_cast<size_t>(close) + 1)));
  if (command.empty()) return ShowUsage(kExceptUsage);
  std::string list = rest.substr(1, static_cast<size_t>(close) - 1);
  if (ExpandVariables(list, kExpandFragment) != 0) return 2;

  if (gShell.BreakState) return kResultCancelled;
  HiddenFiles hidden;
  if (const int error = hidden.HideAll(list, ranges)) return error;
  const int result = ExecuteLine(command, 0);
  return gShell.BreakState ? 3 : result;
}

}  // namespace crvn
